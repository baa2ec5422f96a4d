// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#include "app/interrupted_saves.h"

#include "platform/runtime/file_save.h"
#include "platform/window/dialogs.h"

namespace nivordo {

namespace {

using Distrust = platform::InterruptedSave::Distrust;

// Why a pending save was ignored, as the end of its message.
QString distrustReason(Distrust why)
{
    switch (why) {
    case Distrust::FolderNotOwn:
        return QStringLiteral("the folder belongs to another user");
    case Distrust::FolderShared:
        return QStringLiteral("other users may write in the folder");
    case Distrust::FolderNotFolder:
        return QStringLiteral("it is a link or not a folder");
    case Distrust::CopyNotOwn:
        return QStringLiteral("a file in it belongs to another user");
    case Distrust::CopyShared:
        return QStringLiteral("other users may write a file in it");
    case Distrust::CopyNotRegular:
        return QStringLiteral("a file in it is a link or not a regular file");
    case Distrust::None:
        break;
    }
    return {};
}

QString ignoredMessage(const QString& folder, Distrust why)
{
    return QStringLiteral("A pending save in %1 was ignored: %2.").arg(folder, distrustReason(why));
}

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
    case platform::InterruptedSave::Outcome::Ignored:
        dialogs.showMessage(ignoredMessage(path, save.distrust));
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
