// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#pragma once

#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QProgressDialog>

#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>

namespace nivordo {

/// Long work off the window's thread, with a progress window beside the others (how far it
/// is, Cancel) that leaves every window working meanwhile.
class BackgroundWork : public QObject {
    Q_OBJECT
public:
    /// What the work is given: where it tells how far it is (from its own thread), and
    /// whether the user cancelled; a cancel wakes those waiting on it (std::atomic::wait).
    struct Reporter {
        std::function<void(int done, int total)> progress;
        const std::atomic<bool>& cancelled;
    };
    /// The work: true when it came to its end, false when it stopped because it was
    /// cancelled. What it throws is handed to the end.
    using Work = std::function<bool(const Reporter&)>;
    /// The progress window's text for `done` of `total` after `elapsed`.
    using Describe = std::function<QString(int done, int total, std::chrono::nanoseconds elapsed)>;
    /// Told on the window's thread when the work is over: whether it came to its end, and
    /// what it threw, if anything.
    using End = std::function<void(bool completed, std::exception_ptr failure)>;

    /// Starts `work` of `total` steps at once, on a thread of Qt's pool, and shows the progress
    /// window titled `title` over `parent`.
    BackgroundWork(QWidget* parent, const QString& title, int total, Describe describe, Work work,
                   End end);
    /// Cancels work still running and waits for it, as long as the work takes to see the
    /// cancel; its end is not told.
    ~BackgroundWork() override;

    /// Stops the work at its next step, as Cancel does.
    void cancel();
    /// The progress window, while the work runs.
    QProgressDialog* window() const { return window_; }

private:
    void show(int done, int total);
    void finish();

    std::atomic<bool> cancelled_ = false;
    Describe describe_;
    End end_;
    QElapsedTimer clock_;
    QPointer<QProgressDialog> window_;
    QFutureWatcher<bool> watcher_;
    std::shared_ptr<std::exception_ptr> failure_ = std::make_shared<std::exception_ptr>();
};

} // namespace nivordo
