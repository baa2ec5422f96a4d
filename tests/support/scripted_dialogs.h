// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#pragma once

#include "platform/window/dialogs.h"

#include <QList>
#include <QStringList>
#include <deque>
#include <functional>
#include <utility>

namespace nivordo::test {

/// Answers dialogs and message boxes from a script, in order, and records what they showed.
/// A dialog the script did not expect is recorded as a failure and answered with Cancel/No.
class ScriptedDialogs final : public Dialogs {
public:
    enum class Kind { ChooseFile, ChooseSaveFile, Message, YesNo, Error, SpeechLanguages };

    /// The next dialog is an open-file dialog; nothing means the user cancels.
    void answerFile(std::optional<QString> file)
    {
        script_.push_back({Kind::ChooseFile, file.value_or(QString()), file.has_value(), false});
    }
    /// The next dialog is a save-file dialog; nothing means the user cancels.
    void answerSaveFile(std::optional<QString> file)
    {
        script_.push_back(
            {Kind::ChooseSaveFile, file.value_or(QString()), file.has_value(), false});
    }
    void answerMessage() { script_.push_back({Kind::Message, {}, false, false}); }
    /// The next Yes/No box is answered `yes`; `meanwhile` runs while it is open, before the
    /// answer, as what happens while a user thinks.
    void answerYesNo(bool yes, std::function<void()> meanwhile = {})
    {
        script_.push_back({.kind = Kind::YesNo,
                           .file = {},
                           .chosen = false,
                           .yes = yes,
                           .meanwhile = std::move(meanwhile)});
    }
    void answerError() { script_.push_back({Kind::Error, {}, false, false}); }
    /// The next dialog is the speech languages'; it presses each side's Try in `tries` first
    /// (true for the left one), runs `meanwhile`, then OK with `choice`, or Cancel for nothing.
    void answerSpeechLanguages(std::optional<SpeechLanguagesChoice> choice, QList<bool> tries = {},
                               std::function<void()> meanwhile = {})
    {
        Step step{Kind::SpeechLanguages, {}, choice.has_value(), false, std::move(meanwhile)};
        step.languages = choice.value_or(SpeechLanguagesChoice{});
        step.tries = std::move(tries);
        script_.push_back(std::move(step));
    }

    std::optional<QString> chooseFile(const OpenFileRequest& request) override
    {
        requests << request;
        log << QStringLiteral("file");
        const Step step = next(Kind::ChooseFile, QStringLiteral("open dialog"));
        return step.chosen ? std::optional(step.file) : std::nullopt;
    }
    std::optional<QString> chooseSaveFile(const SaveFileRequest& request) override
    {
        saveRequests << request;
        log << QStringLiteral("save file");
        const Step step = next(Kind::ChooseSaveFile, QStringLiteral("save dialog"));
        return step.chosen ? std::optional(step.file) : std::nullopt;
    }
    std::optional<SpeechLanguagesChoice>
    chooseSpeechLanguages(const SpeechLanguagesRequest& request) override
    {
        speechRequests << request;
        log << QStringLiteral("speech languages");
        if (request.followLanguages)
            request.followLanguages(
                [this](const QList<LanguageOption>& languages) { speechUpdates << languages; });
        const Step step = next(Kind::SpeechLanguages, QStringLiteral("speech languages"));
        for (const bool left : step.tries)
            request.tryVoice(left, left ? request.current.left : request.current.right);
        if (step.meanwhile)
            step.meanwhile();
        return step.chosen ? std::optional(step.languages) : std::nullopt;
    }
    void showMessage(const QString& text) override
    {
        log << QStringLiteral("message: ") + text;
        next(Kind::Message, QStringLiteral("message \"%1\"").arg(text));
    }
    bool askYesNo(const QString& text, const QString& caption, const QString& details) override
    {
        log << QStringLiteral("yesno: %1 | %2").arg(caption, text);
        questionDetails << details;
        const Step step = next(Kind::YesNo, QStringLiteral("question \"%1\"").arg(text));
        if (step.meanwhile)
            step.meanwhile();
        return step.yes;
    }
    bool askYesNoDefaultNo(const QString& text, const QString& caption) override
    {
        log << QStringLiteral("yesno, No default: %1 | %2").arg(caption, text);
        return next(Kind::YesNo, QStringLiteral("question \"%1\"").arg(text)).yes;
    }
    void reportError(const QString& message) override
    {
        log << QStringLiteral("error: ") + message.section('\n', 0, 0);
        errors << message;
        next(Kind::Error, QStringLiteral("error \"%1\"").arg(message));
    }
    void openAddress(const QString& address) override { addresses << address; }

    /// Problems so far: dialogs that came unexpected, and answers left unused.
    QStringList problems() const
    {
        QStringList all = unexpected_;
        if (!script_.empty())
            all << QStringLiteral("%1 scripted answer(s) not used").arg(script_.size());
        return all;
    }

    QStringList log;    // every dialog shown, in order; of an error report its first line
    QStringList errors; // every error report whole
    QStringList
        questionDetails; // what each Yes/No box with Yes the default said below its question
    QList<OpenFileRequest> requests;              // what each open dialog was asked to show
    QList<SaveFileRequest> saveRequests;          // what each save dialog was asked to show
    QList<SpeechLanguagesRequest> speechRequests; // what each speech languages' dialog showed
    QList<QList<LanguageOption>> speechUpdates;   // the languages it was given while open
    QStringList addresses;                        // every address given to the desktop

private:
    struct Step {
        Kind kind;
        QString file;
        bool chosen; // a file or languages, not Cancel
        bool yes;
        std::function<void()> meanwhile = {};
        SpeechLanguagesChoice languages{};
        QList<bool> tries{};
    };

    // The next scripted answer; one that is not of `kind` is recorded as unexpected and
    // answered with Cancel or No.
    Step next(Kind kind, const QString& what)
    {
        if (script_.empty() || script_.front().kind != kind) {
            unexpected_ << QStringLiteral("unexpected ") + what;
            return {kind, {}, false, false};
        }
        Step step = std::move(script_.front());
        script_.pop_front();
        return step;
    }

    std::deque<Step> script_;
    QStringList unexpected_;
};

} // namespace nivordo::test
