// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#include "platform/window/open_dialog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace nivordo {

namespace {

bool isFolder(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

} // namespace

QString decodedPath(const std::string& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path));
}

QString OpenDialog::startFolder() const
{
    // Never a missing folder: the dialog would offer its name as the file to open.
    const QString initial = QDir::cleanPath(QDir::current().absoluteFilePath(InitialDir));
    if (isFolder(initial))
        return initial;
    if (isFolder(FallbackDir))
        return QDir::cleanPath(FallbackDir);
    return isFolder(QDir::currentPath()) ? QDir::currentPath() : QDir::homePath();
}

bool OpenDialog::Execute(Dialogs& dialogs)
{
    QList<Place> places;
    for (const Place& place : Places)
        if (isFolder(place.folder))
            places << Place{QDir::cleanPath(place.folder), place.name};
    const QString folder = startFolder();
    // The last choice is shown again where the dialog opens in its folder; elsewhere a name
    // from another folder would move the dialog there.
    const QFileInfo last(decodedPath(FileName));
    const bool shownAgain = !FileName.empty() && last.absolutePath() == folder;
    const QString selected = shownAgain ? last.absoluteFilePath() : QString();
    QStringList history;
    for (const std::string& file : History)
        history << decodedPath(file);
    const std::optional<QString> chosen =
        dialogs.chooseFile({Title, Filter, folder, selected, places, history, RecentLabel, RecentHint});
    if (!chosen)
        return false;

    QFileInfo file(QDir::current().absoluteFilePath(*chosen));
    if (!DefaultExt.isEmpty() && file.suffix().isEmpty())
        file.setFile(file.absoluteFilePath() + '.' + DefaultExt);
    FileName = QFile::encodeName(QDir::cleanPath(file.absoluteFilePath())).toStdString();
    QDir::setCurrent(file.absolutePath());
    return true;
}

} // namespace nivordo
