// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#pragma once

#include "platform/window/file_watch.h"

#include <QTest>

#include <algorithm>
#include <chrono>
#include <optional>
#include <utility>

namespace nivordo::test {

/// A file watch's time on a clock that moves only when the test moves it: the watch wakes
/// at the times it asked for as the test moves the clock past them, never on its own.
class TestWatchClock : public WatchClock {
public:
    using WatchClock::WatchClock;

    Clock::time_point now() const override { return now_; }
    void wakeAt(std::optional<Clock::time_point> when) override { wakeUp_ = when; }

    /// When the watch asked to wake next; none while it waits for nothing.
    std::optional<Clock::time_point> wakeUp() const { return wakeUp_; }

    /// Moves the time on by `span`, waking the watch at each time it asks for on the way. A
    /// watch that asks again for a time not after the one it woke at would keep the program's
    /// event loop busy: the test fails.
    void advance(Clock::duration span)
    {
        const Clock::time_point end = now_ + span;
        while (wakeUp_ && *wakeUp_ <= end) {
            now_ = std::max(now_, *std::exchange(wakeUp_, std::nullopt));
            emit woke();
            if (wakeUp_ && *wakeUp_ <= now_) {
                QTest::qFail("the watch asks to wake again at once", __FILE__, __LINE__);
                return;
            }
        }
        now_ = end;
    }

private:
    Clock::time_point now_{std::chrono::hours(1)}; // any time: only its moves count
    std::optional<Clock::time_point> wakeUp_;
};

} // namespace nivordo::test
