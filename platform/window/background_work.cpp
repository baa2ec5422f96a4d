// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#include "platform/window/background_work.h"

#include <QtConcurrent>

namespace nivordo {

BackgroundWork::BackgroundWork(QWidget* parent, const QString& title, int total, Describe describe,
                               Work work, End end)
    : QObject(parent), describe_(std::move(describe)), end_(std::move(end))
{
    window_ = new QProgressDialog(parent);
    window_->setWindowTitle(title);
    // Beside the main window, not over it: the drill and the menu go on meanwhile.
    window_->setWindowModality(Qt::NonModal);
    window_->setAutoClose(false);
    window_->setAutoReset(false);
    window_->setMinimumDuration(0);
    window_->setMinimumWidth(420);
    connect(window_, &QProgressDialog::canceled, this, &BackgroundWork::cancel);
    show(0, total);
    window_->show();

    connect(&watcher_, &QFutureWatcher<bool>::finished, this, &BackgroundWork::finish);
    clock_.start();
    watcher_.setFuture(QtConcurrent::run([this, work = std::move(work), failure = failure_] {
        const Reporter reporter{[this](int done, int total) {
                                    // Queued to the window's thread; dropped if this is gone.
                                    QMetaObject::invokeMethod(
                                        this, [this, done, total] { show(done, total); },
                                        Qt::QueuedConnection);
                                },
                                cancelled_};
        try {
            return work(reporter);
        } catch (...) {
            *failure = std::current_exception();
            return false;
        }
    }));
}

BackgroundWork::~BackgroundWork()
{
    disconnect(&watcher_, nullptr, this, nullptr);
    cancel();
    watcher_.waitForFinished();
    delete window_;
}

void BackgroundWork::cancel()
{
    cancelled_ = true;
    // Work that waits on the flag ends now, not at its next step.
    cancelled_.notify_all();
}

void BackgroundWork::show(int done, int total)
{
    if (!window_)
        return;
    window_->setMaximum(std::max(total, 1));
    window_->setValue(done);
    window_->setLabelText(describe_(done, total, std::chrono::nanoseconds(clock_.nsecsElapsed())));
}

void BackgroundWork::finish()
{
    delete window_;
    const bool completed = watcher_.future().result();
    end_(completed && !*failure_, *failure_);
}

} // namespace nivordo
