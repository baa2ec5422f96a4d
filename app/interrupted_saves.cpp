// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#include "app/interrupted_saves.h"

#include "lang/captions.h"
#include "platform/window/dialogs.h"

namespace nivordo {

namespace {

using Distrust = platform::InterruptedSave::Distrust;

// Why a pending save was ignored, as the end of its message.
Text distrustReason(Distrust why)
{
    // There is no default label, so a compiler can warn when a new Distrust value has no case
    // here.
    switch (why) {
    case Distrust::FolderNotOwn:
        return Text::FolderNotOwn;
    case Distrust::FolderShared:
        return Text::FolderShared;
    case Distrust::FolderNotFolder:
        return Text::FolderNotFolder;
    case Distrust::CopyNotOwn:
        return Text::CopyNotOwn;
    case Distrust::CopyShared:
        return Text::CopyShared;
    case Distrust::CopyNotRegular:
    case Distrust::None: // only an ignored save is told why
        break;
    }
    // Reached for CopyNotRegular, and for None only so that every path returns a value.
    return Text::CopyNotRegular;
}

// Picks the message by the save's outcome. Only a failed save goes to reportError(); the other
// outcomes go to showMessage().
void tell(Dialogs& dialogs, const platform::InterruptedSave& save, const Language& language)
{
    const auto text = [&language](Text text) {
        return QString::fromStdString(language.text(text));
    };
    const QString path = shownPath(save.path);
    switch (save.outcome) {
    case platform::InterruptedSave::Outcome::Finished:
        dialogs.showMessage(text(Text::InterruptedSaveFinished).arg(path));
        break;
    case platform::InterruptedSave::Outcome::Changed:
        dialogs.showMessage(text(Text::InterruptedSaveChanged).arg(path));
        break;
    case platform::InterruptedSave::Outcome::Failed:
        // One arg() call fills in both values; with a chained second call, a "%2" within the path
        // would be replaced by the error too.
        dialogs.reportError(
            text(Text::InterruptedSaveFailed).arg(path, QString::fromStdString(save.error)));
        break;
    case platform::InterruptedSave::Outcome::Ignored:
        // The one outcome that reads save.distrust; the reason is looked up in the same language
        // before it goes into the message.
        dialogs.showMessage(
            text(Text::PendingSaveIgnored).arg(path, text(distrustReason(save.distrust))));
        break;
    }
}

} // namespace

void tellInterruptedSaves(Dialogs& dialogs, const std::vector<platform::InterruptedSave>& saves,
                          const Language& language)
{
    // Messages follow the order of the vector; an empty one shows nothing.
    for (const platform::InterruptedSave& save : saves)
        tell(dialogs, save, language);
}

} // namespace nivordo
