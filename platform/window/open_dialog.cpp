// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#include "platform/window/open_dialog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <optional>
#include <utility>

namespace nivordo {

namespace {

bool isFolder(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

// The name in `folder` (bytes) that Qt shows as `name`. A name that is not valid in the file
// names' encoding comes from Qt with replacement characters, which encode to other bytes: it
// is found among the folder's entries, when just one of them shows that way.
std::string entryBytes(const std::string& folder, const QString& name)
{
    const std::string encoded = QFile::encodeName(name).toStdString();
    if (!name.contains(QChar::ReplacementCharacter))
        return encoded;
    std::error_code error;
    std::filesystem::directory_iterator entry(folder.empty() ? "." : folder, error);
    std::optional<std::string> found;
    for (; !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
        std::string candidate = entry->path().filename().string();
        if (decodedPath(candidate) != name)
            continue;
        if (found)
            return encoded; // two names shown alike: neither is sure
        found = std::move(candidate);
    }
    return found.value_or(encoded);
}

} // namespace

QString decodedPath(const std::string& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path));
}

std::string encodedPath(const QString& path)
{
    std::string bytes;
    const QStringList names = path.split(QLatin1Char('/'));
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (i > 0)
            bytes += '/';
        bytes += entryBytes(bytes, names[i]);
    }
    return bytes;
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
    const std::optional<QString> chosen = dialogs.chooseFile(
        {Title, Filter, folder, selected, places, history, RecentLabel, RecentHint});
    if (!chosen)
        return false;

    QFileInfo file(QDir::current().absoluteFilePath(*chosen));
    if (!DefaultExt.isEmpty() && file.suffix().isEmpty())
        file.setFile(file.absoluteFilePath() + '.' + DefaultExt);
    FileName = encodedPath(QDir::cleanPath(file.absoluteFilePath()));
    std::error_code unchanged; // where that fails, the working folder stays where it was
    std::filesystem::current_path(std::filesystem::path(FileName).parent_path(), unchanged);
    return true;
}

} // namespace nivordo
