// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
// Speech's commands of the main window: Speak, and each side's language.
#include "app/unit1.h"
#include "platform/window/access_keys.h"
#include "platform/window/dialogs.h"
#include "speech/side_languages.h"
#include "speech/speech_state.h"
#include "speech/spoken_text.h"

#include <QLocale>
#include <QScopeGuard>

#include <algorithm>

namespace nivordo {

namespace {

// The names of the languages the language files name, in knownLanguages()' order.
constexpr Text kLanguageNames[] = {
    Text::LanguageNl, Text::LanguageEn, Text::LanguageEo, Text::LanguageFr,
    Text::LanguageDe, Text::LanguageIt, Text::LanguagePl, Text::LanguagePt,
    Text::LanguageRu, Text::LanguageEs, Text::LanguageUk, Text::LanguageEl,
};

} // namespace

void TForm1::Speak1Click()
{
    const bool on = !voice_.on();
    Speak1->setChecked(on);
    if (on)
        listLanguages();
    voice_.setOn(on);
    say(text(on ? Text::SpeechOn : Text::SpeechOff));
    speech_.speak = on;
    saveSpeechState();
}

void TForm1::SpeechLanguages1Click()
{
    // The dialog opens at once; a service still starting fills in its voices when it names
    // them.
    voice_.prepare();
    const SideLanguages& languages = listLanguages();
    SpeechLanguagesRequest request;
    request.title = titleOf(text(Text::SpeechLanguages));
    request.leftLabel = text(Text::LeftWords);
    request.rightLabel = text(Text::RightWords);
    request.tryCaption = text(Text::TryVoice);
    request.tryLeftDescription = text(Text::TryLeftVoice);
    request.tryRightDescription = text(Text::TryRightVoice);
    request.languages = speechLanguageOptions();
    request.current = {QString::fromStdString(languages.left),
                       QString::fromStdString(languages.right)};
    request.tryVoice = [this](bool left, const QString& code) {
        voice_.tryVoice(spokenText(sampleOf(left, code.toStdString())), code.toStdString());
    };
    request.followLanguages = [this](std::function<void(const QList<LanguageOption>&)> show) {
        showSpeechLanguages_ = std::move(show);
    };
    const auto closed = qScopeGuard([this] { showSpeechLanguages_ = nullptr; });
    const std::optional<SpeechLanguagesChoice> choice = dialogs_.chooseSpeechLanguages(request);
    if (!choice)
        return;
    const SideLanguages chosen{choice->left.toStdString(), choice->right.toStdString()};
    voice_.setLanguages(chosen);
    listLanguagesKnown_ = true;
    speech_ = withListLanguages(std::move(speech_), words_.listPath(), chosen);
    saveSpeechState();
}

QList<LanguageOption> TForm1::speechLanguageOptions() const
{
    // The languages the service has voices for, once it has told them; else those this program
    // knows by name. A side's language without a voice stays offered, and says so.
    std::vector<std::string> codes =
        voice_.speaker() ? voice_.speaker()->voiceLanguages() : std::vector<std::string>{};
    const bool voicesKnown = !codes.empty();
    if (!voicesKnown)
        codes = knownLanguages();
    for (const std::string& side : {voice_.languages().left, voice_.languages().right})
        if (std::find(codes.begin(), codes.end(), side) == codes.end())
            codes.push_back(side);
    QList<LanguageOption> options;
    for (const std::string& code : codes) {
        const bool voiceless = voicesKnown && !voice_.speaker()->hasVoiceFor(code);
        const QString name = languageName(code);
        options << LanguageOption{QString::fromStdString(code),
                                  voiceless ? text(Text::NoVoice).arg(name) : name};
    }
    std::sort(options.begin(), options.end(), [](const LanguageOption& a, const LanguageOption& b) {
        // Qt gives some languages' own names in lower case: "dansk" among "Dutch".
        return QString::localeAwareCompare(a.name.toCaseFolded(), b.name.toCaseFolded()) < 0;
    });
    return options;
}

void TForm1::followListLanguages()
{
    listLanguagesKnown_ = false;
    if (voice_.on())
        listLanguages();
}

const SideLanguages& TForm1::listLanguages()
{
    if (!listLanguagesKnown_) {
        voice_.setLanguages(
            languagesOfList(speech_, words_, languageOfInterface(language_.LangName)));
        listLanguagesKnown_ = true;
    }
    return voice_.languages();
}

void TForm1::showSpeechLanguages()
{
    if (showSpeechLanguages_)
        showSpeechLanguages_(speechLanguageOptions());
}

void TForm1::tellSpeech(const SpeechProblem& problem)
{
    const QString message = text(problem.text);
    dialogs_.showMessage(problem.language.empty() ? message
                                                  : message.arg(languageName(problem.language)));
}

QString TForm1::languageName(const std::string& code) const
{
    const std::vector<std::string>& known = knownLanguages();
    if (const auto at = std::find(known.begin(), known.end(), code); at != known.end())
        return text(kLanguageNames[at - known.begin()]);
    // Any other in its own name, as the system knows it.
    const QLocale locale(QString::fromStdString(code));
    const QString own = locale.language() == QLocale::C ? QString() : locale.nativeLanguageName();
    return own.isEmpty() ? QString::fromStdString(code) : own;
}

std::string TForm1::sampleOf(bool left, const std::string& code) const
{
    const int part = left ? kLeftPart : kRightPart;
    for (int i = 0; i < words_.WordCount; ++i)
        if (std::string shown = shownWord(words_.Words[i][part]).toStdString();
            !spokenText(shown).empty())
            return shown;
    return languageName(code).toStdString();
}

void TForm1::saveSpeechState()
{
    writeSpeechState(speechStatePath(), speech_, saveCalls_);
}

} // namespace nivordo
