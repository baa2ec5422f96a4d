// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#pragma once

#include <QLocale>
#include <QTranslator>
#include <memory>

namespace nivordo {

/// Loads Qt's own texts (the buttons of message boxes, the file dialog) in the language of
/// `locale` from the system's Qt translations and installs them for the whole application.
/// The program's own texts are not translated. Returns the installed translator, which
/// stays in effect while it lives, or nothing when Qt has no translation for the locale.
std::unique_ptr<QTranslator> installQtTranslations(const QLocale& locale);

} // namespace nivordo
