// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>
#include <QList>
#include <QObject>

#include <functional>
#include <future>

namespace nivordo {

/// Work of the start that the first frame needs, done on a second thread while the GUI thread
/// builds the window: Qt's list of the system's fonts, which the window's first text would
/// otherwise wait for, and the images of the application icon, which `iconImages` makes (on
/// that other thread: it must make no pixmap). The icon becomes the application's when its
/// first window is about to show: the main window, or a message or Load that comes before it.
/// Made once the QApplication exists; a machine that cannot start another thread does the work
/// when the icon is needed. Its end waits for the work, should no window have shown.
class StartPreparation : public QObject {
public:
    explicit StartPreparation(std::function<QList<QImage>()> iconImages);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::future<QList<QImage>> iconImages_;
};

} // namespace nivordo
