// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#include "about/unit2.h"

#include "about/about_config.h"
#include "platform/dialogs.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

namespace nivordo {

namespace {

QLabel* makeLabel(QWidget* parent, const QString& text, const QRect& geometry, bool bold)
{
    auto* label = new QLabel(text, parent);
    label->setGeometry(geometry);
    if (bold)
        label->setFont(sansSerif(11, true));
    // The sizes were made for a narrower font: grow rather than cut a caption off.
    label->resize(std::max(geometry.width(), label->sizeHint().width()), geometry.height());
    return label;
}

} // namespace

AboutSettings AboutSettings::fromBuild()
{
    return {QString::fromUtf8(NIVORDO_WEB_PAGE), QString::fromUtf8(NIVORDO_EMAIL),
            QString::fromUtf8(NIVORDO_FORUMS), QString::fromUtf8(NIVORDO_IDEA_CREDIT),
            QString::fromUtf8(NIVORDO_PROGRAMMING_CREDIT)};
}

TForm2::TForm2(Dialogs& dialogs, const AboutSettings& settings, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      dialogs_(dialogs), settings_(settings)
{
    setWindowTitle(QStringLiteral("Nivordo"));
    setFont(sansSerif(11, false));
    // An open About window must not keep the program running once the main window closes.
    setAttribute(Qt::WA_QuitOnClose, false);
    resize(337, 224); // 345 x 251 with the frame and title bar
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    Label1 = makeLabel(
        this,
        QStringLiteral("Nivordo v%1.%2").arg(NIVORDO_VERSION_MAJOR).arg(NIVORDO_VERSION_MINOR),
        {152, 16, 126, 24}, false);
    Label1->setFont(sansSerif(20, true));
    Label1->adjustSize();

    StaticText1 = new QLabel(
        QStringLiteral("It's so simple program, that help you to learn other laguages."), this);
    StaticText1->setGeometry(128, 64, 185, 41);
    StaticText1->setWordWrap(true);
    StaticText1->setFocusPolicy(Qt::TabFocus);

    Panel1 = new QFrame(this);
    Panel1->setGeometry(8, 112, 321, 97);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setLineWidth(1);

    Label2 = makeLabel(Panel1, QStringLiteral("Idea and design:"), {8, 8, 96, 13}, true);
    Label3 = makeLabel(Panel1, QStringLiteral("Programming:"), {8, 24, 77, 13}, true);
    Label4 = makeLabel(Panel1, settings_.ideaCredit, {112, 8, 200, 13}, false);
    Label5 = makeLabel(Panel1, settings_.programmingCredit, {112, 24, 200, 13}, false);
    Label6 = makeLabel(Panel1, QStringLiteral("URL:"), {8, 40, 30, 13}, true);
    Label7 = makeLabel(Panel1, QStringLiteral("E-mail:"), {8, 56, 39, 13}, true);
    Label8 = makeLabel(Panel1, QStringLiteral("Support forums:"), {8, 72, 96, 13}, true);

    Label9 = new LinkLabel(settings_.webPage, Panel1);
    Label9->setGeometry(112, 40, 200, 13);
    Label9->OnClick = [this] { Label9Click(); };
    Label10 = new LinkLabel(settings_.email, Panel1);
    Label10->setGeometry(112, 56, 200, 13);
    Label10->OnClick = [this] { Label10Click(); };
    Label11 = new LinkLabel(settings_.forums, Panel1);
    Label11->setGeometry(112, 72, 200, 13);
    Label11->OnClick = [this] { Label11Click(); };

    // Tie each caption to its link, so assistive technology reads them together.
    Label6->setBuddy(Label9);
    Label7->setBuddy(Label10);
    Label8->setBuddy(Label11);
}

void TForm2::Label9Click()
{
    dialogs_.openAddress(settings_.webPage);
}

void TForm2::Label10Click()
{
    dialogs_.openAddress(QStringLiteral("mailto:") + settings_.email);
}

void TForm2::Label11Click()
{
    dialogs_.openAddress(settings_.forums);
}

} // namespace nivordo
