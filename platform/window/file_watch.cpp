// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#include "platform/window/file_watch.h"

#include "platform/runtime/user_folders.h"

#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <sys/inotify.h>
#include <unistd.h>
#include <utility>

namespace nivordo {

namespace {

// inotify itself rather than QFileSystemWatcher: Qt takes a path as text, which cannot carry
// every name the system can, and it writes its own warning to standard error when the system
// refuses a watch.
class SystemNotices : public ChangeNotices {
public:
    explicit SystemNotices(QObject* parent)
        : ChangeNotices(parent), fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        // Without an instance of its own (the system's limit used up) every watch is refused.
        if (fd_ < 0)
            return;
        readable_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
        connect(readable_.get(), &QSocketNotifier::activated, this, &SystemNotices::readNotices);
    }
    ~SystemNotices() override
    {
        readable_.reset(); // before its descriptor is closed
        if (fd_ >= 0)
            ::close(fd_);
    }
    SystemNotices(const SystemNotices&) = delete;
    SystemNotices& operator=(const SystemNotices&) = delete;

    bool watch(const std::string& path) override
    {
        if (fd_ < 0)
            return false;
        // A folder's notices for its entries, not for writes into them: a busy folder
        // costs nothing. The file's own watch sees those.
        std::error_code error;
        const uint32_t events =
            std::filesystem::is_directory(path, error) ? kFolderEvents : kFileEvents;
        const int watch = ::inotify_add_watch(fd_, path.c_str(), events);
        if (watch < 0)
            return errno == ENOENT || errno == ENOTDIR;
        watches_[path] = watch;
        return true;
    }

    void unwatch(const std::string& path) override
    {
        if (const auto node = watches_.extract(path))
            ::inotify_rm_watch(fd_, node.mapped()); // fails harmlessly for a file gone meanwhile
    }

private:
    static constexpr uint32_t kFileEvents =
        IN_MODIFY | IN_ATTRIB | IN_MOVE | IN_MOVE_SELF | IN_DELETE_SELF;
    static constexpr uint32_t kFolderEvents =
        IN_ATTRIB | IN_MOVE | IN_CREATE | IN_DELETE | IN_MOVE_SELF | IN_DELETE_SELF;

    void readNotices()
    {
        alignas(inotify_event) char buffer[8192];
        bool told = false;
        for (ssize_t size; (size = ::read(fd_, buffer, sizeof buffer)) > 0;) {
            for (ssize_t at = 0; at < size;) {
                inotify_event event;
                std::memcpy(&event, buffer + at, sizeof event);
                // The end of a watch, ours or the system's after a removal, which was told.
                told = told || !(event.mask & IN_IGNORED);
                at += ssize_t(sizeof event + event.len);
            }
        }
        if (told)
            emit noticed();
    }

    int fd_;
    std::unique_ptr<QSocketNotifier> readable_;
    std::map<std::string, int> watches_;
};

class SystemClock : public WatchClock {
public:
    explicit SystemClock(QObject* parent) : WatchClock(parent)
    {
        timer_.setSingleShot(true);
        connect(&timer_, &QTimer::timeout, this, &WatchClock::woke);
    }

    Clock::time_point now() const override { return Clock::now(); }

    void wakeAt(std::optional<Clock::time_point> when) override
    {
        if (!when) {
            timer_.stop();
            return;
        }
        // Qt's timer may wake a little early: the watch then asks again.
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*when - Clock::now());
        timer_.start(std::max(wait, std::chrono::milliseconds(0)));
    }

private:
    QTimer timer_;
};

QtMessageHandler handlerBefore = nullptr;

void withoutRefusedWatches(QtMsgType type, const QMessageLogContext& context,
                           const QString& message)
{
    // Qt reports it through qErrnoWarning(), as a critical message.
    if (type == QtCriticalMsg && message.startsWith(QLatin1String("inotify_add_watch(")))
        return;
    handlerBefore(type, context, message);
}

} // namespace

void keepRefusedWatchesQuiet()
{
    handlerBefore = qInstallMessageHandler(withoutRefusedWatches);
}

ChangeNotices* ChangeNotices::system(QObject* parent)
{
    return new SystemNotices(parent);
}

WatchClock* WatchClock::system(QObject* parent)
{
    return new SystemClock(parent);
}

FileWatch::FileWatch(QObject* parent, ChangeNotices* notices, WatchClock* clock)
    : QObject(parent), notices_(notices ? notices : ChangeNotices::system(this)),
      clock_(clock ? clock : WatchClock::system(this))
{
    notices_->setParent(this);
    clock_->setParent(this);
    connect(notices_, &ChangeNotices::noticed, this, &FileWatch::noticed);
    connect(clock_, &WatchClock::woke, this, &FileWatch::woke);
}

void FileWatch::follow(const std::string& path)
{
    pace_.reset();
    notices_->unwatch(file_);
    notices_->unwatch(folder_);
    file_ = path;
    folder_.clear();
    if (file_.empty()) {
        nextLook_.reset();
        arm();
        return;
    }
    folder_ = platform::parentFolder(path);
    // The folder sees what the file's own watch cannot: a new file renamed over it, or one
    // made again under its name after it was removed.
    const bool folderWatched = notices_->watch(folder_);
    const bool fileWatched = notices_->watch(file_);
    pollFrom(!folderWatched || !fileWatched);
    arm();
}

void FileWatch::pollFrom(bool refusedWatch)
{
    if (!refusedWatch) {
        nextLook_.reset();
        polls_ = false;
        return;
    }
    stamp_ = platform::stampOf(file_);
    nextLook_ = clock_->now() + kPoll;
    if (!std::exchange(polls_, true))
        emit refused();
}

void FileWatch::noticed()
{
    // A watch stays with the file it was set on, not with its name: after a replace by rename,
    // writes in place into the new file would go unseen. So the watch is set again on the file
    // that bears the name now. The notices do not say whether the name changed hands, and a
    // look to find out would be a system call too; two calls per batch are nothing beside the
    // read that follows.
    notices_->unwatch(file_);
    if (!notices_->watch(file_) && !polls_)
        pollFrom(true);
    pace_.noticed(clock_->now());
    arm();
}

void FileWatch::woke()
{
    const Clock::time_point now = clock_->now();
    if (nextLook_ && *nextLook_ <= now)
        look(now);
    const std::optional<Clock::time_point> due = pace_.due();
    if (!due || *due > now) {
        arm();
        return;
    }
    pace_.read(now);
    arm();
    emit changed();
}

void FileWatch::look(Clock::time_point now)
{
    nextLook_ = now + kPoll;
    const platform::FileStamp stamp = platform::stampOf(file_);
    if (stamp != std::exchange(stamp_, stamp))
        pace_.noticed(now);
}

void FileWatch::arm()
{
    std::optional<Clock::time_point> when = pace_.due();
    if (nextLook_ && (!when || *nextLook_ < *when))
        when = nextLook_;
    clock_->wakeAt(when);
}

} // namespace nivordo
