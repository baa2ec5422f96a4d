// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#include "about/unit2.h"

#include "about/about_config.h"
#include "platform/window/dialogs.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

namespace nivordo {

namespace {

// A caption: bold, and otherwise the window's font, so that it follows any change of it.
QLabel* makeCaption(QWidget* parent, const QString& text)
{
    auto* label = new QLabel(text, parent);
    QFont bold;
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

} // namespace

AboutSettings AboutSettings::fromBuild()
{
    return {QString::fromUtf8(NIVORDO_WEB_PAGE), QString::fromUtf8(NIVORDO_EMAIL),
            QString::fromUtf8(NIVORDO_FORUMS), QString::fromUtf8(NIVORDO_IDEA_CREDIT),
            QString::fromUtf8(NIVORDO_PROGRAMMING_CREDIT)};
}

TForm2::TForm2(Dialogs& dialogs, const AboutSettings& settings, const Language& language,
               QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      dialogs_(dialogs), settings_(settings), language_(language)
{
    setWindowTitle(QStringLiteral("Nivordo"));
    setFont(sansSerif(11, false));
    // The layout is fixed: a right-to-left desktop language mirrors Qt's dialogs, not this.
    setLayoutDirection(Qt::LeftToRight);
    // An open About window must not keep the program running once the main window closes.
    setAttribute(Qt::WA_QuitOnClose, false);
    resize(337, 224); // 345 x 251 with the frame and title bar
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    // The application's icon, as the title bar and the taskbar show it.
    Image1 = new QLabel(this);
    Image1->setGeometry(16, 16, 96, 80);
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image1->setPixmap(QApplication::windowIcon().pixmap(48, 48));

    // The package's version, as apt and the manual page name it.
    Label1 = new QLabel(QStringLiteral("Nivordo v" NIVORDO_VERSION), this);
    Label1->move(152, 16);
    Label1->setFont(sansSerif(20, true));
    Label1->adjustSize();
    // A screen reader names the window by the program and its version, then reads the
    // description once.
    setAccessibleName(Label1->text());

    StaticText1 = new QLabel(
        QStringLiteral("It's so simple program, that help you to learn other laguages."), this);
    StaticText1->setGeometry(128, 64, 185, 41);
    StaticText1->setWordWrap(true);

    Panel1 = new Panel(QAccessible::Grouping, this);
    Panel1->setGeometry(8, 112, 321, 97);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setLineWidth(1);

    Label2 = makeCaption(Panel1, QStringLiteral("Idea and design:"));
    Label3 = makeCaption(Panel1, QStringLiteral("Programming:"));
    Label4 = new QLabel(settings_.ideaCredit, Panel1);
    Label5 = new QLabel(settings_.programmingCredit, Panel1);
    Label6 = makeCaption(Panel1, QStringLiteral("URL:"));
    Label7 = makeCaption(Panel1, QStringLiteral("E-mail:"));
    Label8 = makeCaption(Panel1, QStringLiteral("Support forums:"));
    Label9 = new LinkLabel(settings_.webPage, Panel1);
    Label9->OnClick = [this] { Label9Click(); };
    Label10 = new LinkLabel(settings_.email, Panel1);
    Label10->OnClick = [this] { Label10Click(); };
    Label11 = new LinkLabel(settings_.forums, Panel1);
    Label11->OnClick = [this] { Label11Click(); };
    layoutCredits();

    // Tie each caption to its value, so assistive technology reads them together, and once:
    // not with the window's text and again when the focus enters the credits.
    Label2->setBuddy(Label4);
    Label3->setBuddy(Label5);
    Label6->setBuddy(Label9);
    Label7->setBuddy(Label10);
    Label8->setBuddy(Label11);
    applyAddedTexts();
}

void TForm2::applyAddedTexts()
{
    Panel1->setAccessibleName(QString::fromStdString(language_.text(Text::Credits)));
    Image1->setAccessibleName(QString::fromStdString(language_.text(Text::ApplicationIcon)));
}

void TForm2::layoutCredits()
{
    const std::pair<QLabel*, QLabel*> rows[] = {
        {Label2, Label4}, {Label3, Label5}, {Label6, Label9}, {Label7, Label10}, {Label8, Label11}};
    // The designed grid (rows 16 pixels apart, values at 112), widened and spread out as far
    // as the font in use needs, so that no caption touches its value.
    int captionWidth = 0;
    int height = 13;
    for (const auto& [caption, value] : rows) {
        captionWidth = std::max(captionWidth, caption->sizeHint().width());
        height = std::max({height, caption->sizeHint().height(), value->sizeHint().height()});
    }
    const int gap = std::max(8, height / 2);
    const int valueLeft = std::max(112, 8 + captionWidth + gap);
    const int pitch = std::max(16, height + 3);
    int top = 8;
    int right = 0;
    for (const auto& [caption, value] : rows) {
        caption->setGeometry(8, top, captionWidth, height);
        value->setGeometry(valueLeft, top, std::max(200, value->sizeHint().width()), height);
        right = std::max(right, valueLeft + value->sizeHint().width());
        top += pitch;
    }
    // The panel and the window grow with a larger font, so that no value is cut off.
    const QSize panel(std::max(321, right + 8), std::max(97, top - pitch + height + 8));
    Panel1->resize(panel);
    resize(std::max(width(), Panel1->x() + panel.width() + 8),
           std::max(QWidget::height(), Panel1->y() + panel.height() + 15));
}

void TForm2::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // The window's own font is set before the credits exist; the last of them is Label11.
    if (event->type() == QEvent::FontChange && Label11)
        layoutCredits();
    if (event->type() == QEvent::LanguageChange && Panel1)
        applyAddedTexts();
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
