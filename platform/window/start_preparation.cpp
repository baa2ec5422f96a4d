// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#include "platform/window/start_preparation.h"

#include <QApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QIcon>
#include <QPixmap>
#include <QWidget>

namespace nivordo {

StartPreparation::StartPreparation(std::function<QList<QImage>()> iconImages)
    : iconImages_(std::async(std::launch::async | std::launch::deferred, [iconImages] {
          // Both are safe off the GUI thread: the font database locks itself, and images are
          // not pixmaps. The first fills the database that every later font is matched in.
          QFontDatabase::families();
          return iconImages();
      }))
{
    qApp->installEventFilter(this);
}

bool StartPreparation::eventFilter(QObject* watched, QEvent* event)
{
    // Shown after its native window is made and before it is mapped: the window manager sees
    // the icon with the window.
    if (event->type() == QEvent::Show && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->isWindow() && iconImages_.valid()) {
        qApp->removeEventFilter(this);
        QIcon icon;
        for (const QImage& image : iconImages_.get())
            icon.addPixmap(QPixmap::fromImage(image));
        QApplication::setWindowIcon(icon);
    }
    return false;
}

} // namespace nivordo
