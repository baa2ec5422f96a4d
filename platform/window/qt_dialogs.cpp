// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#include "platform/window/qt_dialogs.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QUrl>

namespace nivordo {

namespace {

// Lists the folders in the dialog's side bar; returns those it did not list already.
QList<QUrl> addPlaces(QFileDialog& dialog, const QStringList& places)
{
    const QList<QUrl> sidebar = dialog.sidebarUrls();
    QList<QUrl> added;
    for (const QString& place : places)
        if (const QUrl url = QUrl::fromLocalFile(place); !sidebar.contains(url))
            added << url;
    dialog.setSidebarUrls(sidebar + added);
    return added;
}

// Qt keeps the side bar for every program's dialogs when one closes: only the user's own
// entries belong there.
void removePlaces(QFileDialog& dialog, const QList<QUrl>& added)
{
    QList<QUrl> sidebar = dialog.sidebarUrls();
    sidebar.removeIf([&added](const QUrl& url) { return added.contains(url); });
    dialog.setSidebarUrls(sidebar);
}

// Qt's dialog offers folders, not files, under "Recent Places" in its folder list: there go the
// folders of the files chosen before, and entering one selects the file chosen there last.
// Returns Qt's own list, which it keeps for every program's dialogs, to be put back.
QStringList offerHistory(QFileDialog& dialog, const QStringList& files)
{
    const QStringList own = dialog.history();
    if (files.isEmpty())
        return own;
    QStringList folders;
    for (const QString& file : files)
        if (const QString folder = QFileInfo(file).absolutePath(); !folders.contains(folder))
            folders.prepend(folder); // the list shows the last one first
    dialog.setHistory(folders);
    QObject::connect(&dialog, &QFileDialog::directoryEntered, &dialog,
                     [&dialog, files](const QString& entered) {
                         const QString folder = QDir::cleanPath(entered);
                         for (const QString& file : files)
                             if (QFileInfo(file).absolutePath() == folder) {
                                 dialog.selectFile(file);
                                 return;
                             }
                     });
    return own;
}

// Every box shows its texts as written: paths, words and language names may hold markup.
int showBox(QMessageBox& box)
{
    box.setTextFormat(Qt::PlainText);
    if (auto* details = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        details->setTextFormat(Qt::PlainText);
    return box.exec();
}

} // namespace

std::optional<QString> QtDialogs::chooseFile(const OpenFileRequest& request)
{
    QFileDialog dialog(QApplication::activeWindow(),
                       request.title.isEmpty() ? QFileDialog::tr("Open") : request.title,
                       request.folder, request.filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile); // a name typed for a file that does not exist is fine
    // Qt's own dialog, not the desktop's: only it lists our folders in its side bar, takes a
    // name for a file that does not exist, and runs the same way under test.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    const QList<QUrl> added = addPlaces(dialog, request.places);
    const QStringList ownHistory = offerHistory(dialog, request.history);
    if (!request.selectedFile.isEmpty())
        dialog.selectFile(request.selectedFile);
    const bool confirmed = dialog.exec() == QDialog::Accepted;
    removePlaces(dialog, added);
    dialog.setHistory(ownHistory);
    if (!confirmed || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

void QtDialogs::showMessage(const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(), text,
                    QMessageBox::Ok);
    showBox(box);
}

namespace {

bool askYesNoBox(const QString& text, const QString& caption, const QString& details,
                 QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Yes | QMessageBox::No,
                    QApplication::activeWindow());
    box.setDefaultButton(defaultButton);
    box.setInformativeText(details);
    return showBox(box) == QMessageBox::Yes;
}

} // namespace

bool QtDialogs::askYesNo(const QString& text, const QString& caption, const QString& details)
{
    return askYesNoBox(text, caption, details, QMessageBox::Yes);
}

bool QtDialogs::askYesNoDefaultNo(const QString& text, const QString& caption)
{
    return askYesNoBox(text, caption, QString(), QMessageBox::No);
}

void QtDialogs::reportError(const QString& message)
{
    QMessageBox box(QMessageBox::Critical, QApplication::applicationDisplayName(), message,
                    QMessageBox::Ok, QApplication::activeWindow());
    showBox(box);
}

void QtDialogs::openAddress(const QString& address)
{
    QDesktopServices::openUrl(QUrl(address));
}

} // namespace nivordo
