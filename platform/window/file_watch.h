// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#pragma once

#include "platform/runtime/file_read.h"
#include "platform/runtime/follow_pace.h"

#include <QObject>
#include <chrono>
#include <optional>
#include <string>

namespace nivordo {

/// The system's notices that a watched file or folder may have changed, as FileWatch takes
/// them: the system's own (inotify), or a test's stand-in.
class ChangeNotices : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    /// The system's own notices. Paths are bytes as the system gives them, whatever their
    /// encoding.
    static ChangeNotices* system(QObject* parent);

    /// Watches `path` (a file or a folder) besides the paths watched already. False when the
    /// system refuses the watch, for instance when its watches are used up; a path that is
    /// not there is no refusal.
    virtual bool watch(const std::string& path) = 0;
    /// Stops watching `path`; nothing when it is not watched.
    virtual void unwatch(const std::string& path) = 0;

signals:
    /// A watched path may have changed: one or several notices that came together.
    void noticed();
};

/// The time as FileWatch keeps it: the steady clock and a timer of Qt's, or a test's clock
/// that moves only when the test moves it.
class WatchClock : public QObject {
    Q_OBJECT
public:
    using Clock = platform::FollowPace::Clock;
    using QObject::QObject;

    /// The steady clock, and a wake-up on Qt's timer.
    static WatchClock* system(QObject* parent);

    virtual Clock::time_point now() const = 0;
    /// Wakes the watch at `when` (at once when that is past), in place of any wake-up asked
    /// for before; none when `when` is empty.
    virtual void wakeAt(std::optional<Clock::time_point> when) = 0;

signals:
    /// The time asked for in wakeAt() has come, or is close: the watch looks at the clock.
    void woke();
};

/// Tells when a file may have changed: written in place, replaced by a rename, removed, or
/// made again under its name. It watches the file and its folder through the system's change
/// notices and tells once the notices have stayed quiet for a moment, so that another
/// program's save in several steps is told once; a writer that never stops is told at the
/// pace of platform::FollowPace. Where the system refuses the watch, it looks at the file's
/// stamp every kPoll instead, and says so once. Where the file system sends no notices
/// (some network file systems), it never tells.
class FileWatch : public QObject {
    Q_OBJECT
public:
    /// A look at the file without reading it: often enough to feel prompt, and costs nothing.
    static constexpr std::chrono::milliseconds kPoll{2000};

    /// Watches through `notices` and keeps time on `clock` (both taken over), or the system's
    /// own where none is given.
    explicit FileWatch(QObject* parent, ChangeNotices* notices = nullptr,
                       WatchClock* clock = nullptr);

    /// Follows `path` (bytes) from now on, in place of any earlier file, and tries the
    /// system's watch again; nothing when it is empty.
    void follow(const std::string& path);

signals:
    /// The file may have changed: one notice, or several close together.
    void changed();
    /// The system refused the watch: changes are found by looking at the file every kPoll.
    /// Told when that begins, not again while it lasts.
    void refused();

private:
    using Clock = WatchClock::Clock;

    void noticed();
    void woke();
    void look(Clock::time_point now);
    /// Asks the clock for the next read or look, whichever comes first.
    void arm();
    /// After the system refused a watch of the file or its folder (`refusedWatch`), or
    /// watched both.
    void pollFrom(bool refusedWatch);

    ChangeNotices* notices_;
    WatchClock* clock_;
    std::string file_;
    std::string folder_;
    platform::FollowPace pace_;
    /// The next look at the file, while the system refuses its watch.
    std::optional<Clock::time_point> nextLook_;
    platform::FileStamp stamp_;
    /// The refusal was told, and the system has not taken a watch since.
    bool polls_ = false;
};

/// Keeps Qt's own warning that the system refused a watch off standard error, for the watches
/// Qt makes itself (the file dialog's folder): the window says the refusal once, in the user's
/// language, and the dialog just shows no change made while it is open. Every other message
/// goes on to the handler before. Once, early in the program.
void keepRefusedWatchesQuiet();

} // namespace nivordo
