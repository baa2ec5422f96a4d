// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <array>
#include <csignal>

class QSocketNotifier;

namespace nivordo {

/// Turns SIGTERM, SIGHUP and SIGINT (a logout, a closed terminal, Ctrl+C) into a Qt signal
/// that the event loop delivers, so that the program can end as a close does instead of
/// being cut off. The handler itself only writes the signal's number to a socket: nothing
/// else is safe inside it. One object at a time; the old handlers come back when it goes.
class SessionSignals : public QObject {
    Q_OBJECT
public:
    static constexpr std::array<int, 3> kSignals = {SIGTERM, SIGHUP, SIGINT};

    explicit SessionSignals(QObject* parent = nullptr);
    /// Brings the old handlers back, unless ignoreFromNowOn() was called.
    ~SessionSignals() override;

    /// Ignores the three signals until the process ends: the quiet close that the first one
    /// started must not be cut off by the next.
    void ignoreFromNowOn();

signals:
    /// One of kSignals arrived; several that arrive together are reported once.
    void received(int signalNumber);

private:
    void readSignals();

    int readEnd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    std::array<struct sigaction, kSignals.size()> previous_{};
    bool ignoring_ = false;
};

} // namespace nivordo
