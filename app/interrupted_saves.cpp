// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#include "app/interrupted_saves.h"

#include "lang/captions.h"
#include "platform/window/dialogs.h"

namespace nivordo {

namespace {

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
        dialogs.reportError(
            text(Text::InterruptedSaveFailed).arg(path, QString::fromStdString(save.error)));
        break;
    }
}

} // namespace

void tellInterruptedSaves(Dialogs& dialogs, const std::vector<platform::InterruptedSave>& saves,
                          const Language& language)
{
    for (const platform::InterruptedSave& save : saves)
        tell(dialogs, save, language);
}

} // namespace nivordo
