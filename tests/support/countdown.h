// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#pragma once

#include "platform/window/controls.h"

#include <QObject>
#include <chrono>

namespace nivordo::test {

/// The countdown of an interval timer on a clock that moves only when the test moves it:
/// the ticks come one interval apart from the timer's last restart.
class Countdown {
public:
    explicit Countdown(const IntervalTimer& timer) : timer_(timer)
    {
        QObject::connect(&timer, &IntervalTimer::countdownRestarted, &context_,
                         [this] { restartedAt_ = now; });
    }

    std::chrono::milliseconds now{100000};

    /// Milliseconds to the next tick, or -1 while the timer is disabled.
    int remaining() const
    {
        if (!timer_.enabled())
            return -1;
        const std::chrono::milliseconds period(timer_.interval());
        if (period <= std::chrono::milliseconds::zero())
            return 0;
        return static_cast<int>((period - (now - restartedAt_) % period).count());
    }

private:
    const IntervalTimer& timer_;
    QObject context_; // ends the connection with this record
    std::chrono::milliseconds restartedAt_{};
};

} // namespace nivordo::test
