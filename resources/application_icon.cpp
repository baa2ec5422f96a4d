// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#include "resources/application_icon.h"

namespace nivordo {

QIcon applicationIcon()
{
    QIcon icon;
    // The small sizes only: Qt decodes every size added, and the large ones serve the menu
    // entry, which takes them from the icon theme.
    for (int size : {16, 24, 32, 48})
        icon.addFile(QStringLiteral(":/icons/nivordo-%1.png").arg(size), QSize(size, size));
    return icon;
}

} // namespace nivordo
