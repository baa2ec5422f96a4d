// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#pragma once

#include "platform/window/dialogs.h"

#include <QString>
#include <QStringList>
#include <string>
#include <vector>

namespace nivordo {

/// A path as the file routines take it (bytes in the file system's encoding), as Qt takes it.
QString decodedPath(const std::string& path);

/// The path's bytes for the file routines, for a path as Qt gives it (a dialog's choice, say):
/// byte for byte also where a name is not valid in the file names' encoding, which Qt shows
/// with replacement characters, as long as one entry of its folder is shown that way.
std::string encodedPath(const QString& path);

/// An open-file dialog with the settings the window gives it. On confirm it adds the default
/// extension to a name typed without one, keeps the full path as FileName, shows that name
/// again next time, and moves the working folder to the chosen file's folder.
class OpenDialog {
public:
    QString Title;       // the window title
    QString Filter;      // e.g. "Text files (*.txt)"
    QString DefaultExt;  // without the dot; empty for none
    QString InitialDir;  // relative to the working folder when opened; empty for the working folder
    QString FallbackDir; // where it opens when InitialDir does not exist; else the working folder
    QList<Place> Places; // folders listed in the side bar, those that exist

    /// Files chosen before, newest first, as bytes for the file routines: the dialog offers
    /// them again.
    std::vector<std::string> History;
    QString RecentLabel; // the label they are offered under
    QString RecentHint;  // what their list says before one is chosen

    /// The chosen file's full path, as bytes for the file routines.
    std::string FileName;

    /// Shows the dialog through `dialogs`; true when the user confirmed a file.
    bool Execute(Dialogs& dialogs);

private:
    QString startFolder() const;
};

} // namespace nivordo
