// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>
#include <string>

namespace nivordo {

/// Tells when a file may have changed: written in place, replaced by a rename, removed, or
/// made again under its name. It watches the file and its folder through the system's change
/// notices (inotify), never by polling, and tells once the notices have stayed quiet for a
/// moment, so that another program's save in several steps is told once. Where the file
/// system sends no notices (some network file systems), it never tells.
class FileWatch : public QObject {
    Q_OBJECT
public:
    /// Long enough for an editor's save of a few steps, short enough to feel at once.
    static constexpr int kQuietMs = 250;

    explicit FileWatch(QObject* parent);

    /// Follows `path` from now on, in place of any earlier file; nothing when it is empty.
    void follow(const std::string& path);

signals:
    /// The file may have changed: one notice, or several close together.
    void changed();

private:
    void noticed();

    QFileSystemWatcher watcher_;
    QTimer quiet_;
    QString file_;
};

} // namespace nivordo
