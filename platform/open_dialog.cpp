// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#include "platform/open_dialog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace nivordo {

// Shows the file chooser and, once a name is accepted, stores its absolute path in FileName and
// makes its folder the current one; a cancel returns false and changes neither.
bool OpenDialog::Execute(Dialogs& dialogs)
{
    const QString folder = QDir::cleanPath(QDir::current().absoluteFilePath(InitialDir));
    const QString last = QFile::decodeName(QByteArray::fromStdString(FileName));
    const std::optional<QString> chosen = dialogs.chooseFile({Filter, folder, last});
    if (!chosen)
        return false;

    QFileInfo file(QDir::current().absoluteFilePath(*chosen));
    // With DefaultExt "txt", "notes" becomes "notes.txt", while "notes.md" stays as it is.
    if (!DefaultExt.isEmpty() && file.suffix().isEmpty())
        file.setFile(file.absoluteFilePath() + '.' + DefaultExt);
    FileName = QFile::encodeName(QDir::cleanPath(file.absoluteFilePath())).toStdString();
    QDir::setCurrent(file.absolutePath());
    return true;
}

} // namespace nivordo
