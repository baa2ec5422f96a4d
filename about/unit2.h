// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#pragma once

#include "lang/captions.h"
#include "platform/window/controls.h"

#include <QDialog>
#include <QFrame>
#include <QLabel>

namespace nivordo {

class Dialogs;

/// Where the About window's links lead and whom it credits; set when the program is built.
struct AboutSettings {
    QString webPage;
    QString email;
    QString forums;
    QString ideaCredit;
    QString programmingCredit;

    /// The settings the build was configured with.
    static AboutSettings fromBuild();
};

/// The About window: name and version, a description, the credits and three links.
/// A dialog that is never modal: closing it, or Esc, only hides it.
class TForm2 : public QDialog {
    Q_OBJECT
public:
    /// Names what it adds for assistive technology in `language`, again at each LanguageChange.
    TForm2(Dialogs& dialogs, const AboutSettings& settings, const Language& language,
           QWidget* parent = nullptr);

    QLabel* Image1 = nullptr; // the application's icon, top left
    QLabel* Label1 = nullptr;
    QLabel* StaticText1 = nullptr;
    QFrame* Panel1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* Label8 = nullptr;
    LinkLabel* Label9 = nullptr;
    LinkLabel* Label10 = nullptr;
    LinkLabel* Label11 = nullptr;

    void Label9Click();
    void Label10Click();
    void Label11Click();

protected:
    void changeEvent(QEvent* event) override;

private:
    /// Places the credits' captions and values in two columns that never touch.
    void layoutCredits();

    void applyAddedTexts();

    Dialogs& dialogs_;
    AboutSettings settings_;
    const Language& language_;
};

} // namespace nivordo
