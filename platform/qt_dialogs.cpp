// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#include "platform/qt_dialogs.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>

namespace nivordo {

// Puts file choice, messages and yes/no questions on screen through Qt widgets, and hands
// addresses to the desktop. Each dialog lives on the stack and runs with exec(), so the caller
// waits until the user closes it. The two yes/no questions share one helper and differ just in
// their default button.
std::optional<QString> QtDialogs::chooseFile(const OpenFileRequest& request)
{
    QFileDialog dialog(QApplication::activeWindow(), QFileDialog::tr("Open"), request.folder,
                       request.filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile); // a name typed for a file that does not exist is fine
    // Qt draws its own widget dialog in place of the desktop's; this has to be chosen before
    // exec() shows it.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (!request.selectedFile.isEmpty())
        dialog.selectFile(request.selectedFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

void QtDialogs::showMessage(const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(), text,
                    QMessageBox::Ok);
    box.exec();
}

namespace {

bool askYesNoBox(const QString& text, const QString& caption,
                 QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Yes | QMessageBox::No,
                    QApplication::activeWindow());
    box.setDefaultButton(defaultButton);
    // Anything but the Yes button gives false, so dismissing the box with Escape counts as No.
    return box.exec() == QMessageBox::Yes;
}

} // namespace

bool QtDialogs::askYesNo(const QString& text, const QString& caption)
{
    return askYesNoBox(text, caption, QMessageBox::Yes);
}

bool QtDialogs::askYesNoDefaultNo(const QString& text, const QString& caption)
{
    // Enter presses the default button, so here a hasty Enter answers No.
    return askYesNoBox(text, caption, QMessageBox::No);
}

void QtDialogs::reportError(const QString& message)
{
    QMessageBox box(QMessageBox::Critical, QApplication::applicationDisplayName(), message,
                    QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

void QtDialogs::openAddress(const QString& address)
{
    QDesktopServices::openUrl(QUrl(address));
}

} // namespace nivordo
