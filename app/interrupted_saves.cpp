// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#include "app/interrupted_saves.h"

#include "platform/runtime/file_save.h"
#include "platform/window/dialogs.h"

namespace nivordo {

namespace {

void tell(Dialogs& dialogs, const platform::InterruptedSave& save)
{
    const QString path = shownPath(save.path);
    switch (save.outcome) {
    case platform::InterruptedSave::Outcome::Finished:
        dialogs.showMessage(QStringLiteral("An interrupted save of %1 was finished.").arg(path));
        break;
    case platform::InterruptedSave::Outcome::Changed:
        dialogs.showMessage(
            QStringLiteral("An interrupted save of %1 was not finished: the file was changed "
                           "since.")
                .arg(path));
        break;
    case platform::InterruptedSave::Outcome::Failed:
        dialogs.reportError(
            QStringLiteral("An interrupted save of %1 could not be finished (%2); it is tried "
                           "again at the next start.")
                .arg(path, QString::fromStdString(save.error)));
        break;
    }
}

} // namespace

void finishInterruptedSaves(Dialogs& dialogs, const platform::SaveCalls& calls)
{
    for (const platform::InterruptedSave& save : platform::finishInterruptedSaves(calls))
        tell(dialogs, save);
}

} // namespace nivordo
