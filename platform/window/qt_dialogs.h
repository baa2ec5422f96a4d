// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#pragma once

#include "platform/window/dialogs.h"

namespace nivordo {

/// The real dialogs and message boxes, on Qt Widgets.
class QtDialogs final : public Dialogs {
public:
    std::optional<QString> chooseFile(const OpenFileRequest& request) override;
    std::optional<QString> chooseSaveFile(const SaveFileRequest& request) override;
    std::optional<SpeechLanguagesChoice>
    chooseSpeechLanguages(const SpeechLanguagesRequest& request) override;
    void showMessage(const QString& text) override;
    bool askYesNo(const QString& text, const QString& caption, const QString& details) override;
    bool askYesNoDefaultNo(const QString& text, const QString& caption) override;
    void reportError(const QString& message) override;
    void openAddress(const QString& address) override;
};

} // namespace nivordo
