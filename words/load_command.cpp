// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
// File, Load...: replaces the word table with a dictionary the user chooses.
#include "app/settings_file.h"
#include "app/unit1.h"

namespace nivordo {

void TForm1::Load1Click()
{
    const bool chosen = OpenDialog1.Execute(dialogs_);
    words.clearTable();
    if (!chosen)
        return;
    words.readDictionary(OpenDialog1.FileName, true);
    StatusBar1->setPanelText(OpenDialog1.FileName);
    writeSettingsFirstLine(settingsPath(), OpenDialog1.FileName);
}

} // namespace nivordo
