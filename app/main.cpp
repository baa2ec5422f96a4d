// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#include "about/about_config.h"
#include "about/unit2.h"
#include "app/settings_file.h"
#include "app/unit1.h"
#include "lang/desktop_language.h"
#include "lesson/lesson_command.h"
#include "lesson/sound_module.h"
#include "platform/runtime/file_save.h"
#include "platform/runtime/text_encoding.h"
#include "platform/runtime/user_folders.h"
#include "platform/window/accessibility.h"
#include "platform/window/file_watch.h"
#include "platform/window/qt_dialogs.h"
#include "platform/window/qt_translations.h"
#include "platform/window/session_signals.h"
#include "platform/window/start_preparation.h"
#include "resources/application_icon.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QSettings>

#include <cstdio>
#include <optional>
#include <string>

namespace {

// `nivordo FILE` opens FILE, as a file manager's "Open with" does; `--audio LIST OUT` writes
// LIST's lesson to OUT without a window.
void describeArguments(QCommandLineParser& arguments)
{
    arguments.setApplicationDescription(
        QStringLiteral("Learn foreign words with timed flash cards."));
    arguments.addHelpOption();
    arguments.addVersionOption();
    arguments.addOptions({
        {QStringLiteral("audio"),
         QStringLiteral("Write the word list LIST as an audio lesson to OUT, without a window; "
                        "OUT's extension gives the kind: .ogg, .opus, .flac, .wav or .mp3.")},
        {QStringLiteral("pace"),
         QStringLiteral("With --audio: the interval, from 1 to 5 seconds (3 unless given)."),
         QStringLiteral("seconds")},
        {QStringLiteral("reverse"), QStringLiteral("With --audio: ask the right words.")},
    });
    arguments.addPositionalArgument(QStringLiteral("file"),
                                    QStringLiteral("A word list to open instead of the last one."),
                                    QStringLiteral("[file | --audio LIST OUT]"));
}

// True for a command line the window cannot take: more than one file, or --pace or --reverse
// without --audio (the window has its own slider and button for them).
bool notForTheWindow(const QCommandLineParser& arguments)
{
    const bool lessonOption =
        arguments.isSet(QStringLiteral("pace")) || arguments.isSet(QStringLiteral("reverse"));
    return arguments.positionalArguments().size() > 1 ||
           (lessonOption && !arguments.isSet(QStringLiteral("audio")));
}

// True when the command line asks for an answer on the terminal rather than the window: --help,
// --version, or one the window cannot take.
bool asksNoWindow(const QCommandLineParser& arguments)
{
    return arguments.isSet(QStringLiteral("help")) || arguments.isSet(QStringLiteral("version")) ||
           notForTheWindow(arguments);
}

// Reads the command line as app took it; where it asks no window, answers on the terminal and
// ends the program.
void answerOnTerminal(QCommandLineParser& arguments, const QCoreApplication& app)
{
    arguments.process(app);
    if (notForTheWindow(arguments))
        arguments.showHelp(2);
}

QStringList wordsOf(int argc, char* argv[])
{
    QStringList words;
    for (int i = 0; i < argc; ++i)
        words.append(QString::fromLocal8Bit(argv[i]));
    return words;
}

// The command line's own bytes for `argument`, one of Qt's arguments: those are decoded as
// text, which cannot carry every name the system can.
std::string argumentBytes(const QString& argument, int argc, char* argv[])
{
    for (int i = argc - 1; i > 0; --i)
        if (QFile::decodeName(argv[i]) == argument)
            return argv[i];
    return QFile::encodeName(argument).toStdString();
}

// The language the window would start in: the one remembered, else the desktop's.
nivordo::Language startLanguage(const std::string& executableFolder,
                                const nivordo::platform::SaveCalls& calls)
{
    const std::string langs = nivordo::langsFolderOf(executableFolder);
    const std::string name = nivordo::startLanguageFile(
        langs, nivordo::readSettings(nivordo::settingsFilePath(executableFolder), calls).langName,
        nivordo::platform::userLocale());
    return {name, nivordo::IniFile(langs + "/" + name, calls)};
}

// --audio: the lesson written on the terminal's side, with no window system loaded at all.
int writeAudioLesson(int argc, char* argv[], QCommandLineParser& arguments)
{
    const QCoreApplication terminal(argc, argv);
    arguments.process(terminal);
    const QStringList files = arguments.positionalArguments();
    if (files.size() != 2)
        arguments.showHelp(2);
    const std::string executableFolder =
        QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString();
    const nivordo::platform::SaveCalls& calls = nivordo::platform::SaveCalls::real();
    const nivordo::Language language = startLanguage(executableFolder, calls);
    const nivordo::SoundModule sounds = nivordo::loadSoundModule(executableFolder);
    if (!sounds.library) {
        std::fprintf(
            stderr, "nivordo: %s.\n",
            nivordo::filledIn(language.text(nivordo::Text::LessonSoundMissing), sounds.failure)
                .c_str());
        return 1;
    }
    return nivordo::runAudioCommand(
        {argumentBytes(files[0], argc, argv), argumentBytes(files[1], argc, argv),
         arguments.value(QStringLiteral("pace")).toStdString(),
         arguments.isSet(QStringLiteral("reverse"))},
        language, *sounds.library, nivordo::espeakVoice(*sounds.library), stderr, calls);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication::setApplicationName(QStringLiteral("nivordo"));
    QCoreApplication::setApplicationVersion(QStringLiteral(NIVORDO_VERSION));
    QCommandLineParser arguments;
    describeArguments(arguments);
    // A first reading before any window system is loaded answers on the terminal without a
    // display. It answers only a command line it takes whole: Qt's own options (-platform,
    // -style) are unknown to it, and are for QApplication to take out first.
    const bool parsed = arguments.parse(wordsOf(argc, argv));
    if (parsed && arguments.isSet(QStringLiteral("audio")))
        return writeAudioLesson(argc, argv, arguments);
    if (parsed && asksNoWindow(arguments)) {
        // Qt's usage line names the program as called, from its application object.
        const QCoreApplication terminal(argc, argv);
        answerOnTerminal(arguments, terminal);
    }

    nivordo::keepRefusedWatchesQuiet();
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Nivordo"));
    // Lets the desktop match the window to its menu entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(NIVORDO_APP_ID));
    // Qt's own buttons and file dialog speak the desktop's language; ours, the language file's.
    const auto qtTexts = nivordo::installQtTranslations(QLocale::system());

    answerOnTerminal(arguments, app);
    // From here on the program goes on to its window: the icon comes with the first window to
    // show, the font list before the window's first text.
    const nivordo::StartPreparation preparation(nivordo::applicationIconImages);
    const QStringList files = arguments.positionalArguments();

    const std::string executableFolder =
        QFile::encodeName(QApplication::applicationDirPath()).toStdString();
    // Qt's file dialog keeps its state (the folders visited, its size) with the program's own
    // files: beside a copy that keeps them there, in the user's Nivordo folder for an installed
    // one.
    QSettings::setPath(
        QSettings::NativeFormat, QSettings::UserScope,
        QFile::decodeName(
            nivordo::platform::parentFolder(nivordo::settingsFilePath(executableFolder)).c_str()));

    nivordo::QtDialogs dialogs;
    nivordo::TForm1 Form1(
        dialogs, executableFolder, nivordo::platform::SaveCalls::real(), nivordo::WordDraw(),
        nullptr, files.isEmpty() ? std::string() : argumentBytes(files.constFirst(), argc, argv),
        nivordo::AssistiveTechnology::desktop());
    std::optional<nivordo::TForm2> Form2;
    Form1.setAboutWindow([&] {
        return &Form2.emplace(dialogs, nivordo::AboutSettings::fromBuild(), Form1.language());
    });
    Form1.show();
    // Only now: a signal during start-up's dialogs ends the program at once, as before.
    nivordo::SessionSignals sessionSignals;
    QObject::connect(&sessionSignals, &nivordo::SessionSignals::received, &Form1,
                     [&Form1, &sessionSignals](int signalNumber) {
                         sessionSignals.ignoreFromNowOn();
                         Form1.endSession();
                         // exit(), not quit(): quit() would close the window, which may ask.
                         QApplication::exit(128 + signalNumber);
                     });
    return app.exec();
}
