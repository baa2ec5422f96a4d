// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <string>

namespace nivordo {

/// A folder that an open dialog's side bar lists, under a name that says what it holds.
struct Place {
    QString folder;
    QString name; // empty: the folder's own name
    bool operator==(const Place&) const = default;
};

/// What an open-file dialog is asked to show.
struct OpenFileRequest {
    QString title;        // the dialog's window title
    QString filter;       // e.g. "Text files (*.txt)"; empty for no filter
    QString folder;       // the folder it opens in
    QString selectedFile; // the name chosen last time, shown again
    QList<Place> places;  // folders the side bar lists beside the desktop's own
    QStringList history;  // files chosen before, newest first, offered again
    QString recentLabel;  // the label of the files chosen before, with its access key
    QString recentHint;   // what their list says before one is chosen
};

/// What a save-file dialog is asked to show.
struct SaveFileRequest {
    QString title;       // the dialog's window title
    QStringList filters; // e.g. "Ogg Vorbis (*.ogg)", the first one chosen
    QString file;        // the name it proposes, with its folder
};

/// A language a side may be spoken in: its ISO code and its name in the user's language.
struct LanguageOption {
    QString code;
    QString name;
};

/// Each side's language, as ISO codes.
struct SpeechLanguagesChoice {
    QString left;
    QString right;
    bool operator==(const SpeechLanguagesChoice&) const = default;
};

/// What the speech languages' dialog is asked to show: a list of languages for each side, and a
/// Try button beside each that speaks a word of that side in the language chosen there.
struct SpeechLanguagesRequest {
    QString title;
    QString leftLabel;  // with its access key
    QString rightLabel; // with its access key
    QString tryCaption;
    QString tryLeftDescription;
    QString tryRightDescription;
    QList<LanguageOption> languages;
    SpeechLanguagesChoice current;
    /// Speaks a word of the left side (`left`) or the right one in the language `code`.
    std::function<void(bool left, const QString& code)> tryVoice;
    /// Handed, as the dialog opens, what shows other languages in it in place of `languages`,
    /// each side keeping its choice where they have it; called only while the dialog is open,
    /// when a speech service that was starting names its voices.
    std::function<void(std::function<void(const QList<LanguageOption>&)>)> followLanguages;
};

/// Every modal dialog, message box and shell request goes through here, so that tests can
/// answer them from a script and notice one that should not have come. Message texts are
/// shown as plain text, never as markup: they may hold paths and language names.
class Dialogs {
public:
    virtual ~Dialogs() = default;

    /// The file the user chose (it need not exist), or nothing when cancelled.
    virtual std::optional<QString> chooseFile(const OpenFileRequest& request) = 0;

    /// The name the user chose to save under, or nothing when cancelled. A name typed without
    /// an extension gets the chosen filter's; an existing file is replaced only after the
    /// user agreed to.
    virtual std::optional<QString> chooseSaveFile(const SaveFileRequest& request) = 0;

    /// The speech languages' dialog: each side's language, or nothing when cancelled.
    virtual std::optional<SpeechLanguagesChoice>
    chooseSpeechLanguages(const SpeechLanguagesRequest& request) = 0;

    /// A simple message box: the application title as caption, no icon, one OK button.
    virtual void showMessage(const QString& text) = 0;

    /// The application's Yes/No box, Yes the default, no icon, with `details` under the
    /// question (nothing when empty). True for Yes.
    virtual bool askYesNo(const QString& text, const QString& caption, const QString& details) = 0;

    /// The same box with No the default, for a question whose Yes gives something up.
    virtual bool askYesNoDefaultNo(const QString& text, const QString& caption) = 0;

    /// The error report: the message (already with its full stop), the application title as
    /// caption, one OK button and the stop icon.
    virtual void reportError(const QString& message) = 0;

    /// Asks the desktop to open an address in the user's default program; the result is ignored.
    virtual void openAddress(const QString& address) = 0;
};

/// The message as the error report shows it: a full stop is added when the message is not
/// empty and its last character sorts above ".".
QString withFullStop(const QString& message);

/// `text` cut in its middle to at most `maxLength` characters, so that a message box stays
/// readable whatever a file supplied.
QString shortened(const QString& text, qsizetype maxLength = 200);

/// A file's path as a message names it: decoded as a path stands alone (shownText()), then
/// shortened().
QString shownPath(const std::string& path);

} // namespace nivordo
