// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#include "platform/window/file_watch.h"

#include "platform/window/open_dialog.h"

#include <QFileInfo>

namespace nivordo {

FileWatch::FileWatch(QObject* parent) : QObject(parent)
{
    quiet_.setSingleShot(true);
    quiet_.setInterval(kQuietMs);
    connect(&quiet_, &QTimer::timeout, this, &FileWatch::changed);
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, &FileWatch::noticed);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &FileWatch::noticed);
}

void FileWatch::follow(const std::string& path)
{
    quiet_.stop();
    if (const QStringList watched = watcher_.files() + watcher_.directories(); !watched.isEmpty())
        watcher_.removePaths(watched);
    file_ = decodedPath(path);
    if (file_.isEmpty())
        return;
    // The folder sees what the file's own watch cannot: a new file renamed over it, or one
    // made again under its name after it was removed.
    watcher_.addPath(QFileInfo(file_).absolutePath());
    watcher_.addPath(file_);
}

void FileWatch::noticed()
{
    // The file's watch stays with the file it was set on: after a replace, it is set again on
    // the one that bears the name now, so that writes in place into that one are seen too.
    watcher_.removePath(file_);
    if (QFileInfo::exists(file_))
        watcher_.addPath(file_);
    quiet_.start();
}

} // namespace nivordo
