// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#include "resources/application_icon.h"

#include <QString>

namespace nivordo {

QList<QImage> applicationIconImages()
{
    QList<QImage> images;
    // The small sizes only: the large ones serve the menu entry, which takes them from the
    // icon theme.
    for (int size : {16, 24, 32, 48})
        images << QImage(QStringLiteral(":/icons/nivordo-%1.png").arg(size));
    return images;
}

} // namespace nivordo
