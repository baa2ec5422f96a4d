// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#pragma once

#include "platform/controls.h"

#include <QFrame>
#include <QLabel>
#include <QWidget>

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
/// Closing it only hides it.
class TForm2 : public QWidget {
    Q_OBJECT
public:
    TForm2(Dialogs& dialogs, const AboutSettings& settings, QWidget* parent = nullptr);

    QLabel* Label1;
    QLabel* StaticText1;
    QFrame* Panel1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QLabel* Label5;
    QLabel* Label6;
    QLabel* Label7;
    QLabel* Label8;
    LinkLabel* Label9;
    LinkLabel* Label10;
    LinkLabel* Label11;

    void Label9Click();
    void Label10Click();
    void Label11Click();

private:
    Dialogs& dialogs_;
    AboutSettings settings_;
};

} // namespace nivordo
