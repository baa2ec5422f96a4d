// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#include "platform/runtime/follow_pace.h"

#include <algorithm>

namespace nivordo::platform {

void FollowPace::noticed(Clock::time_point now)
{
    if (!firstUnread_)
        firstUnread_ = now;
    lastNotice_ = now;
}

std::optional<FollowPace::Clock::time_point> FollowPace::due() const
{
    if (!firstUnread_)
        return std::nullopt;
    const Clock::time_point settled = std::min(lastNotice_ + kQuiet, *firstUnread_ + kCeiling);
    // The first unread notice came after the last read, so the gap never delays a read past
    // the ceiling.
    return lastRead_ ? std::max(settled, *lastRead_ + kGap) : settled;
}

void FollowPace::read(Clock::time_point now)
{
    firstUnread_.reset();
    lastRead_ = now;
}

} // namespace nivordo::platform
