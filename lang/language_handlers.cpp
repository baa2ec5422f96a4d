// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
// Binding the window to a language file and taking its captions.
#include "app/unit1.h"
#include "platform/window/dialogs.h"

#include <climits>
#include <filesystem>

namespace nivordo {

namespace {

// A folder, or a path ending in "/", is no file; nor is a name longer than any file's.
bool fileExists(const std::string& name, const std::string& path)
{
    if (name.size() > NAME_MAX)
        return false;
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    return std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

} // namespace

// The caller has stored name in LangName already; the lookups read the section there.
void TForm1::ApplyLanguage(const std::string& name, const std::string& path)
{
    language_.LangIni.emplace(path, saveCalls_);
    if (!fileExists(name, path))
        dialogs_.showMessage(QStringLiteral("No exists") + shownPath(path));

    setMenuCaption(File1->menuAction(), Text::File);
    setMenuCaption(About, Text::AboutItem);
    setMenuCaption(Help1->menuAction(), Text::Help);
    setMenuCaption(Load1, Text::Load);
    setMenuCaption(Quit1, Text::Quit);
    setButtonCaption(start, Text::Start);
    setButtonCaption(del, Text::Delete);
    setButtonCaption(reverse, Text::Reverse);
    setMenuCaption(Language1, Text::Language);
    applyAddedTexts();
}

void TForm1::Language1Click()
{
    prepareDialogs();
    if (!langdialog.Execute(dialogs_))
        return;
    language_.LangName = std::filesystem::path(langdialog.FileName).filename().string();
    ApplyLanguage(language_.LangName, langdialog.FileName);
}

} // namespace nivordo
