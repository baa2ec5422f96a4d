// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <optional>

namespace nivordo::platform {

/// When a followed file is read again after notices that it may have changed. A read waits
/// for the notices to stay quiet for kQuiet, so that another program's save in several steps
/// is read once; a writer that never stops is still read kCeiling after the first notice not
/// yet read, and never more often than once in kGap. The caller gives every time, so a test
/// runs it on a clock of its own.
class FollowPace {
public:
    using Clock = std::chrono::steady_clock;

    /// Long enough for an editor's save of a few steps, short enough to feel at once.
    static constexpr std::chrono::milliseconds kQuiet{250};
    static constexpr std::chrono::milliseconds kCeiling{2000};
    static constexpr std::chrono::milliseconds kGap{1000};

    void noticed(Clock::time_point now);
    /// When the notices not yet read are due to be read; none without such a notice.
    std::optional<Clock::time_point> due() const;
    void read(Clock::time_point now);
    /// Forgets the notices and the last read, for another file.
    void reset() { *this = {}; }

private:
    std::optional<Clock::time_point> firstUnread_;
    Clock::time_point lastNotice_;
    std::optional<Clock::time_point> lastRead_;
};

} // namespace nivordo::platform
