// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#include "platform/window/session_signals.h"

#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

namespace nivordo {

namespace {

int writeEnd = -1;
// The signal that came first. Signals sent to the process land on any of its threads, so two
// sent one after the other may be handled at once; the first to get here counts.
std::atomic<int> firstSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "used inside a signal handler");

extern "C" void onSessionSignal(int number)
{
    const int savedErrno = errno;
    int none = 0;
    firstSignal.compare_exchange_strong(none, number);
    const auto byte = static_cast<unsigned char>(number);
    [[maybe_unused]] const ssize_t written = ::write(writeEnd, &byte, 1);
    errno = savedErrno;
}

} // namespace

SessionSignals::SessionSignals(QObject* parent) : QObject(parent)
{
    int ends[2];
    // Without the socket the signals keep ending the program at once, as they always could.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, ends) != 0)
        return;
    readEnd_ = ends[0];
    writeEnd = ends[1];
    notifier_ = new QSocketNotifier(readEnd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &SessionSignals::readSignals);

    struct sigaction action {};
    action.sa_handler = onSessionSignal;
    // The others wait while one is handled: of two that arrive together, the first one sent is
    // the first one stored, and it decides the exit status.
    sigemptyset(&action.sa_mask);
    for (const int number : kSignals)
        sigaddset(&action.sa_mask, number);
    action.sa_flags = SA_RESTART; // a save that a signal interrupts goes on
    for (size_t i = 0; i < kSignals.size(); ++i)
        ::sigaction(kSignals[i], &action, &previous_[i]);
}

SessionSignals::~SessionSignals()
{
    if (readEnd_ < 0)
        return;
    for (size_t i = 0; i < kSignals.size() && !ignoring_; ++i)
        ::sigaction(kSignals[i], &previous_[i], nullptr);
    ::close(writeEnd);
    writeEnd = -1;
    ::close(readEnd_);
}

void SessionSignals::ignoreFromNowOn()
{
    ignoring_ = true;
    for (const int number : kSignals)
        ::signal(number, SIG_IGN);
}

void SessionSignals::readSignals()
{
    unsigned char bytes[16];
    bool any = ::read(readEnd_, bytes, sizeof bytes) > 0;
    // Whatever came with it is the same request again.
    while (::read(readEnd_, bytes, sizeof bytes) > 0)
        any = true;
    if (const int first = firstSignal.exchange(0); any && first != 0)
        emit received(first);
}

} // namespace nivordo
