// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>
#include <QList>

namespace nivordo {

/// The compiled-in images of the icon that the program gives its windows and its taskbar
/// entry, one for each size they use. Makes no pixmap, so it may run on any thread.
QList<QImage> applicationIconImages();

} // namespace nivordo
