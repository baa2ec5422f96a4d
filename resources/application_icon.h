// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#pragma once

#include <QIcon>

namespace nivordo {

/// The icon the program gives its windows and its taskbar entry, from the compiled-in images.
QIcon applicationIcon();

} // namespace nivordo
