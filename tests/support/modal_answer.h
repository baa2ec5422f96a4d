// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#pragma once

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>

namespace nivordo::test {

/// Lets a test look at a real modal dialog or message box and answer it: `answer` runs on
/// the modal window that the next exec() shows. The window is closed afterwards if `answer`
/// left it open, so a failed check ends the test instead of hanging it.
template <typename Answer> void answerNextModal(Answer answer)
{
    QTimer::singleShot(0, qApp, [answer] {
        QWidget* modal = QApplication::activeModalWidget();
        QVERIFY2(modal, "no modal window is open");
        answer(modal);
        if (modal->isVisible())
            modal->close();
    });
}

} // namespace nivordo::test
