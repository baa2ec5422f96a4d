// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
//
// The drill's pace: builds the real main window on a small dictionary in a temporary folder,
// runs the drill at several slider positions and timestamps every real change of the two
// display areas, taken when the label has been repainted with its new text. A phase lasts
// from one change of the right display area (it changes in every phase: the answer appears,
// or it is cleared for the next question) to the next. Then it stops the drill and measures
// the process's CPU time while it sits idle.
//
//   pace_bench [--quick] [--phases N] [--positions 2,6,10] [--idle-seconds S]
#include "app/unit1.h"
#include "drill/drill.h"
#include "platform/window/dialogs.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double msBetween(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// A moment, with the CPU time the GUI thread had used by then.
struct Stamp {
    Clock::time_point wall;
    double cpuMs;
    bool operator<(const Stamp& other) const { return wall < other.wall; }
};

Stamp stampNow()
{
    timespec cpu{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
    return {Clock::now(),
            static_cast<double>(cpu.tv_sec) * 1e3 + static_cast<double>(cpu.tv_nsec) / 1e6};
}

double msBetween(const Stamp& a, const Stamp& b)
{
    return msBetween(a.wall, b.wall);
}

// No dialog may appear while the drill runs on a valid dictionary: each one is counted.
class NoDialogs final : public nivordo::Dialogs {
public:
    int shown = 0;
    std::optional<QString> chooseFile(const nivordo::OpenFileRequest&) override
    {
        return unexpected(), std::nullopt;
    }
    std::optional<nivordo::SpeechLanguagesChoice>
    chooseSpeechLanguages(const nivordo::SpeechLanguagesRequest&) override
    {
        return unexpected(), std::nullopt;
    }
    std::optional<QString> chooseSaveFile(const nivordo::SaveFileRequest&) override
    {
        return unexpected(), std::nullopt;
    }
    void showMessage(const QString&) override { unexpected(); }
    bool askYesNo(const QString&, const QString&, const QString&) override
    {
        return unexpected(), false;
    }
    bool askYesNoDefaultNo(const QString&, const QString&) override { return unexpected(), false; }
    void reportError(const QString& message) override
    {
        std::fprintf(stderr, "pace_bench: error report: %s\n", qPrintable(message));
        unexpected();
    }
    void openAddress(const QString&) override { unexpected(); }

private:
    void unexpected() { ++shown; }
};

// Records the moment a display label has finished painting a caption it had not painted before.
class PaintWatch final : public QObject {
public:
    PaintWatch(nivordo::AccessLabel* label, std::vector<Stamp>& changes)
        : label_(label), changes_(changes), painted_(label->caption())
    {
        label->installEventFilter(this);
    }
    std::function<void()> onChange;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != label_ || event->type() != QEvent::Paint)
            return false;
        // Paint first, so the time stamp is taken with the new text drawn.
        static_cast<QObject*>(label_)->event(event);
        if (label_->caption() != painted_) {
            painted_ = label_->caption();
            changes_.push_back(stampNow());
            if (onChange)
                onChange();
        }
        return true;
    }

private:
    nivordo::AccessLabel* label_;
    std::vector<Stamp>& changes_;
    QString painted_;
};

void writeFile(const QString& path, const std::string& bytes)
{
    std::ofstream(path.toStdString(), std::ios::binary) << bytes;
}

void runEventLoopFor(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

double percentile(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    const auto rank = static_cast<size_t>(std::ceil(fraction * static_cast<double>(values.size())));
    return values[std::clamp<size_t>(rank, 1, values.size()) - 1];
}

// One time per phase: the changes of either display area, those of one frame taken together
// (the earliest counts), and how far apart the two areas changed within a frame.
struct PhaseChanges {
    std::vector<Stamp> times;
    double skew = 0;
};

PhaseChanges phaseChanges(const std::vector<Stamp>& left, const std::vector<Stamp>& right)
{
    std::vector<Stamp> all = left;
    all.insert(all.end(), right.begin(), right.end());
    std::sort(all.begin(), all.end());
    PhaseChanges result;
    for (const auto& at : all) {
        // Phases last a second or more; changes closer than 100 ms belong to one phase.
        if (!result.times.empty() && msBetween(result.times.back(), at) < 100)
            result.skew = std::max(result.skew, msBetween(result.times.back(), at));
        else
            result.times.push_back(at);
    }
    return result;
}

// Signed median, and 99th percentile and maximum of the absolute error, of the first `count`
// lengths between consecutive times against `expected` milliseconds.
struct Errors {
    double median = 0, p99 = 0, max = 0;
    int over5 = 0; // how many are off by more than 5 ms
};

Errors errorsOf(const std::vector<Stamp>& times, int count, int expected)
{
    std::vector<double> signedErrors, absolute;
    for (int i = 1; i <= count && i < static_cast<int>(times.size()); ++i) {
        const double error = msBetween(times[i - 1], times[i]) - expected;
        signedErrors.push_back(error);
        absolute.push_back(std::abs(error));
    }
    if (signedErrors.empty())
        return {};
    const auto over5 =
        std::count_if(absolute.begin(), absolute.end(), [](double e) { return e > 5.0; });
    return {percentile(signedErrors, 0.5), percentile(absolute, 0.99), percentile(absolute, 1.0),
            static_cast<int>(over5)};
}

double processCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);

    int phases = 60;
    int idleSeconds = 10;
    std::vector<int> positions = {nivordo::kPaceScale.front().position, nivordo::kStartPace,
                                  nivordo::kPaceScale.back().position};
    const QStringList args = QApplication::arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--quick")) {
            phases = 8;
            idleSeconds = 3;
        } else if (args[i] == QLatin1String("--phases") && i + 1 < args.size()) {
            phases = args[++i].toInt();
        } else if (args[i] == QLatin1String("--idle-seconds") && i + 1 < args.size()) {
            idleSeconds = args[++i].toInt();
        } else if (args[i] == QLatin1String("--positions") && i + 1 < args.size()) {
            positions.clear();
            for (const QString& p : args[++i].split(QLatin1Char(',')))
                positions.push_back(p.toInt());
        } else {
            std::fprintf(stderr, "usage: pace_bench [--quick] [--phases N] [--positions 2,6,10] "
                                 "[--idle-seconds S]\n");
            return 2;
        }
    }
    if (phases < 2 || positions.empty())
        return 2;

    // The program's folder: a dictionary of distinct pairs, the settings file, a language.
    QTemporaryDir folder;
    if (!folder.isValid())
        return 2;
    std::string dictionary = ";\r\n";
    for (int i = 0; i < 200; ++i)
        dictionary += "word" + std::to_string(i) + ";Wort " + std::to_string(i) + "\r\n";
    writeFile(folder.filePath(QStringLiteral("words.txt")), dictionary);
    writeFile(folder.filePath(QStringLiteral("nivordo.ini")),
              folder.filePath(QStringLiteral("words.txt")).toStdString() + "\r\nenglish\r\n");
    QDir(folder.path()).mkdir(QStringLiteral("langs"));
    writeFile(folder.filePath(QStringLiteral("langs/english")),
              "[english]\r\nStart=Start\r\nStop=Stop\r\nDelete=Delete\r\nReverse=Reverse\r\n");

    NoDialogs dialogs;
    nivordo::TForm1 form(dialogs, folder.path().toStdString(),
                         nivordo::platform::SaveCalls::real());
    form.show();
    runEventLoopFor(1000); // mapped, exposed and painted once

    std::vector<Stamp> left, right, ticks;
    PaintWatch leftWatch(form.Label1, left);
    PaintWatch rightWatch(form.Label2, right);
    const auto onTimer = form.Timer1->OnTimer;
    form.Timer1->OnTimer = [&] {
        ticks.push_back(stampNow());
        onTimer();
    };

    std::printf("platform %s, %d phases per position\n",
                qPrintable(QGuiApplication::platformName()), phases);
    bool allMet = true, broken = false;
    for (const int position : positions) {
        form.TrackBar1->setValue(position);
        const int expected = nivordo::paceStep(position).milliseconds;
        if (form.Timer1->interval() != expected) {
            std::fprintf(stderr, "pace_bench: position %d gave interval %d\n", position,
                         form.Timer1->interval());
            return 1;
        }
        left.clear();
        right.clear();
        ticks.clear();
        QEventLoop loop;
        const auto quitWhenDone = [&] {
            if (static_cast<int>(phaseChanges(left, right).times.size()) > phases)
                loop.quit();
        };
        leftWatch.onChange = quitWhenDone;
        rightWatch.onChange = quitWhenDone;
        QTimer guard;
        guard.setSingleShot(true);
        guard.callOnTimeout(&loop, [&] {
            broken = true;
            loop.quit();
        });
        guard.start((phases + 3) * expected);
        form.start->click(); // the first question appears at once
        loop.exec();
        form.start->click(); // stop
        leftWatch.onChange = nullptr;
        rightWatch.onChange = nullptr;
        const PhaseChanges changes = phaseChanges(left, right);
        if (static_cast<int>(changes.times.size()) <= phases) {
            std::fprintf(stderr, "pace_bench: only %zu phases at position %d\n",
                         changes.times.size(), position);
            return 1;
        }

        const Errors display = errorsOf(changes.times, phases, expected);
        // The timer alone, tick to tick, and from each tick to the repainted display.
        const Errors timer = errorsOf(ticks, static_cast<int>(ticks.size()) - 1, expected);
        std::vector<double> latency, latencyCpu;
        for (const auto& change : changes.times) {
            const auto tick = std::upper_bound(ticks.begin(), ticks.end(), change);
            if (tick != ticks.begin()) {
                latency.push_back(msBetween(*(tick - 1), change));
                latencyCpu.push_back(change.cpuMs - (tick - 1)->cpuMs);
            }
        }
        const bool met = std::abs(display.median) <= 1.0 && display.p99 <= 5.0;
        allMet = allMet && met;
        std::printf(
            "position %2d (%4d ms), %d phases: phase-length error median %+.3f ms, "
            "p99 %.3f ms, max %.3f ms, %d over 5 ms  [%s]\n"
            "    timer ticks alone: median %+.3f ms, p99 %.3f ms, max %.3f ms, %d over 5 ms; "
            "tick to repainted: median %.3f ms, max %.3f ms (CPU median %.3f ms); "
            "areas apart: max %.3f ms\n",
            position, expected, phases, display.median, display.p99, display.max, display.over5,
            met ? "goal met" : "goal missed", timer.median, timer.p99, timer.max, timer.over5,
            percentile(latency, 0.5), percentile(latency, 1.0), percentile(latencyCpu, 0.5),
            changes.skew);
        std::fflush(stdout);
    }

    if (idleSeconds > 0) {
        runEventLoopFor(500);
        const double before = processCpuMs();
        runEventLoopFor(idleSeconds * 1000);
        const double used = processCpuMs() - before;
        std::printf("stopped drill, %d s idle in this process: %.3f ms CPU  [%s]\n", idleSeconds,
                    used, used * 10.0 / idleSeconds < 20.0 ? "goal met" : "goal missed");
    }
    if (dialogs.shown > 0 || broken) {
        std::fprintf(stderr, "pace_bench: %d unexpected dialog(s)%s\n", dialogs.shown,
                     broken ? ", a run timed out" : "");
        return 1;
    }
    std::printf("pace goal (|median| <= 1 ms, p99 <= 5 ms): %s\n", allMet ? "met" : "missed");
    return 0;
}
