// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#include "platform/window/controls.h"

#include "platform/runtime/text_encoding.h"

#include <QFontDatabase>
#include <QKeyEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace nivordo {

Button::Button(const QString& caption, QWidget* parent) : QPushButton(caption, parent)
{
    setAutoDefault(true); // Enter clicks the focused button, as Space does
    connect(this, &QPushButton::clicked, this, [this] { Click(); });
}

void Button::Click()
{
    if (OnClick)
        OnClick();
}

Button::TagValue::operator int() const
{
    return button_.isCheckable() ? int(button_.isChecked()) : value_;
}

Button::TagValue& Button::TagValue::operator=(int value)
{
    if (button_.isCheckable())
        button_.setChecked(value != 0);
    else
        value_ = value;
    return *this;
}

MenuItem::MenuItem(const QString& caption, QObject* parent) : QAction(caption, parent)
{
    connect(this, &QAction::triggered, this, [this] {
        if (OnClick)
            OnClick();
    });
}

void MenuItem::Click()
{
    if (isEnabled())
        trigger();
}

IntervalTimer::IntervalTimer(int interval, bool enabled, QObject* parent) : QObject(parent)
{
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(interval);
    connect(&timer_, &QTimer::timeout, this, [this] {
        if (OnTimer)
            OnTimer();
    });
    setEnabled(enabled);
}

void IntervalTimer::setInterval(int milliseconds)
{
    if (milliseconds == timer_.interval())
        return;
    // QTimer::setInterval restarts a running countdown, as a real change must.
    timer_.setInterval(milliseconds);
    if (timer_.isActive())
        emit countdownRestarted();
}

void IntervalTimer::setEnabled(bool enabled)
{
    if (enabled == timer_.isActive())
        return;
    if (enabled) {
        timer_.start();
        emit countdownRestarted();
    } else {
        timer_.stop();
    }
}

TrackBar::TrackBar(QWidget* parent) : QSlider(Qt::Horizontal, parent)
{
    installAccessibleInterfaces();
    // First, so that the handler finds the new position described.
    connect(this, &QAbstractSlider::valueChanged, this, &TrackBar::describeValue);
    // Qt applies a user's action after announcing it; apply it first, so the handler sees
    // the new position, then report once whether or not it moved.
    connect(this, &QAbstractSlider::actionTriggered, this, [this] {
        applyingUserAction_ = true;
        setValue(sliderPosition());
        applyingUserAction_ = false;
        if (OnChange)
            OnChange();
    });
    connect(this, &QAbstractSlider::valueChanged, this, [this] {
        if (!applyingUserAction_ && OnChange)
            OnChange();
    });
}

void TrackBar::setValueText(std::function<QString(int position)> text)
{
    valueText_ = std::move(text);
    describeValue();
}

QString TrackBar::valueText() const
{
    return valueText_ ? valueText_(value()) : QString();
}

void TrackBar::setValueNumber(std::function<double(int position)> number)
{
    valueNumber_ = std::move(number);
}

double TrackBar::numberAt(int position) const
{
    return valueNumber_ ? valueNumber_(position) : position;
}

double TrackBar::valueNumberTop() const
{
    double top = numberAt(minimum());
    for (int position = minimum() + 1; position <= maximum(); ++position)
        top = std::max(top, numberAt(position));
    return top;
}

void TrackBar::setValueNumber(double number)
{
    int nearest = minimum();
    double nearestDistance = std::abs(numberAt(nearest) - number);
    for (int position = minimum() + 1; position <= maximum(); ++position) {
        const double distance = std::abs(numberAt(position) - number);
        if (distance < nearestDistance) {
            nearest = position;
            nearestDistance = distance;
        }
    }
    setValue(nearest);
}

void TrackBar::describeValue()
{
    const QString text = valueText();
    setToolTip(text);
    // Also tells assistive technology that the description changed.
    setAccessibleDescription(text);
}

QFont sansSerif(int pixelSize, bool bold)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

StatusBar::StatusBar(AssistiveTechnology assistiveTechnology, QWidget* parent)
    : QStatusBar(parent), panel_(new QLabel(this)),
      announcer_(new Announcer(std::move(assistiveTechnology), this))
{
    // A path is text: markup in a file name must show as written, never load an image.
    panel_->setTextFormat(Qt::PlainText);
    setSizeGripEnabled(false);
    addWidget(panel_, 1);
    // A message stands in the panel's place. QStatusBar hides the panel only while it is
    // visible, so that a message shown before the window would be drawn over the path.
    connect(this, &QStatusBar::messageChanged, panel_,
            [this](const QString& message) { panel_->setVisible(message.isEmpty()); });
}

void StatusBar::setPanelText(const std::string& text)
{
    // A path's bytes as the user reads them, also where they are not UTF-8.
    panel_->setText(QString::fromStdString(platform::shownText(text)));
    panel_->setAccessibleName(panel_->text());
}

LinkLabel::LinkLabel(const QString& address, QWidget* parent) : QLabel(parent)
{
    installAccessibleInterfaces();
    setTextFormat(Qt::RichText);
    setText(QStringLiteral("<a href=\"%1\">%2</a>")
                .arg(address.toHtmlEscaped(), address.toHtmlEscaped()));
    // The keyboard reaches the label itself, not the link inside it: one Tab stop per link.
    setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(address);
    connect(this, &QLabel::linkActivated, this, &LinkLabel::Click);
}

void LinkLabel::Click()
{
    if (OnClick)
        OnClick();
}

void LinkLabel::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        Click();
        return;
    default:
        QLabel::keyPressEvent(event);
    }
}

void LinkLabel::paintEvent(QPaintEvent* event)
{
    QLabel::paintEvent(event);
    if (!hasFocus())
        return;
    // A frame of its own around the address: styles draw their focus frame only after a key
    // has moved the focus, and the first link has it as soon as the window opens.
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Highlight));
    const QRect text(
        contentsRect().topLeft(),
        QSize(std::min(sizeHint().width(), contentsRect().width()), contentsRect().height()));
    painter.drawRect(text.adjusted(0, 0, -1, -1));
}

} // namespace nivordo
