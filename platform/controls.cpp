// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#include "platform/controls.h"

#include <QFontDatabase>

#include <optional>
#include <set>

namespace nivordo {

Button::Button(const QString& caption, QWidget* parent) : QPushButton(caption, parent)
{
    setAutoDefault(true); // Enter clicks the focused button, as Space does
    connect(this, &QPushButton::clicked, this, [this] { Click(); });
}

// Runs the handler directly: unlike QPushButton::click() it emits no signal and does not ask
// whether the button is enabled.
void Button::Click()
{
    if (OnClick)
        OnClick();
}

MenuItem::MenuItem(const QString& caption, QObject* parent) : QAction(caption, parent)
{
    connect(this, &QAction::triggered, this, [this] {
        if (OnClick)
            OnClick();
    });
}

// Takes the same route as a user's choice: trigger() emits triggered, and the connection made in
// the constructor calls OnClick.
void MenuItem::Click()
{
    if (isEnabled())
        trigger();
}

namespace {

// A steady clock, so that setting the system time does not disturb remainingTime.
std::chrono::milliseconds steadyNow()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
}

} // namespace

IntervalTimer::IntervalTimer(int interval, bool enabled, QObject* parent)
    : QObject(parent), clock_(steadyNow)
{
    // Qt's default coarse timer may be off by 5 percent, which is 250 ms at an interval of 5000
    // ms.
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
    // TrackBar reports a user's action even when the position stays the same. Without this return,
    // such a report would restart the countdown and put off the pending tick.
    if (milliseconds == timer_.interval())
        return;
    // QTimer::setInterval restarts a running countdown, as a real change must.
    timer_.setInterval(milliseconds);
    // A stopped timer needs no new start time here: setEnabled takes one when it starts the timer.
    if (timer_.isActive())
        restartedAt_ = clock_();
}

void IntervalTimer::setEnabled(bool enabled)
{
    // Enabling a running timer must not restart its countdown.
    if (enabled == timer_.isActive())
        return;
    if (enabled) {
        timer_.start();
        restartedAt_ = clock_();
    } else {
        timer_.stop();
    }
}

int IntervalTimer::remainingTime() const
{
    if (!timer_.isActive())
        return -1;
    // With a period of 3000 ms and 7500 ms since the restart, 7500 % 3000 is 1500, so 1500 ms
    // remain. Exactly on a tick the result is the full period. A zero period returns early because
    // the remainder would divide by zero.
    const std::chrono::milliseconds period(timer_.interval());
    if (period <= std::chrono::milliseconds::zero())
        return 0;
    // The ticks come one interval apart, counted from the last restart.
    return static_cast<int>((period - (clock_() - restartedAt_) % period).count());
}

TrackBar::TrackBar(QWidget* parent) : QSlider(Qt::Horizontal, parent)
{
    // Qt applies a user's action after announcing it; apply it first, so the handler sees
    // the new position, then report once whether or not it moved.
    connect(this, &QAbstractSlider::actionTriggered, this, [this] {
        // setValue emits valueChanged before it returns, and the flag keeps that signal from
        // reporting the action a second time. It is cleared before OnChange runs, so a value set
        // by the handler itself is still reported.
        applyingUserAction_ = true;
        setValue(sliderPosition());
        applyingUserAction_ = false;
        if (OnChange)
            OnChange();
    });
    // Reports the changes that come from code calling setValue, not from a user's action.
    connect(this, &QAbstractSlider::valueChanged, this, [this] {
        if (!applyingUserAction_ && OnChange)
            OnChange();
    });
}

QFont sansSerif(int pixelSize, bool bold)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

// "&File" underlines the F, "A && B" shows a single "&", and an "&" at the very end stands for
// itself. Everything else is escaped, so a "<" in a caption cannot start a tag.
QString accessKeyMarkup(const QString& caption)
{
    // HTML would otherwise fold runs of blanks into one.
    QString html = QStringLiteral("<span style=\"white-space:pre-wrap\">");
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] != '&' || i + 1 == caption.size()) {
            html += QString(caption[i]).toHtmlEscaped();
        } else if (caption[++i] == '&') {
            html += QStringLiteral("&amp;");
        } else {
            html += QStringLiteral("<u>") + QString(caption[i]).toHtmlEscaped() +
                    QStringLiteral("</u>");
        }
    }
    return html + QStringLiteral("</span>");
}

// Must read the marks just as accessKeyMarkup does, or the spoken name would differ from the text
// shown: "&File" gives "File" and "R&&D" gives "R&D".
QString withoutAccessKeyMarks(const QString& caption)
{
    QString plain;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == '&' && i + 1 < caption.size())
            ++i;
        plain += caption[i];
    }
    return plain;
}

AccessLabel::AccessLabel(QWidget* parent) : QLabel(parent) {}

void AccessLabel::setCaption(const std::string& bytes)
{
    setCaption(QString::fromStdString(bytes));
}

void AccessLabel::setCaption(const QString& caption)
{
    caption_ = caption;
    // Rich text only where a key is to be underlined: laying out a document costs at start-up.
    const bool marked = caption.contains('&');
    // The format is set explicitly because a QLabel left to guess could take a plain caption with
    // tags in it for rich text.
    setTextFormat(marked ? Qt::RichText : Qt::PlainText);
    setText(marked ? accessKeyMarkup(caption) : caption);
    setAccessibleName(withoutAccessKeyMarks(caption));
}

StatusBar::StatusBar(QWidget* parent) : QStatusBar(parent), panel_(new QLabel(this))
{
    setSizeGripEnabled(false);
    addWidget(panel_, 1);
}

void StatusBar::setPanelText(const std::string& text)
{
    text_ = text;
    panel_->setText(QString::fromStdString(text));
    panel_->setAccessibleName(panel_->text());
}

LinkLabel::LinkLabel(const QString& address, QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::RichText);
    // Both arguments go in with one call. Chained calls would search the address already inserted
    // and could take a "%20" in it for a place marker.
    setText(QStringLiteral("<a href=\"%1\">%2</a>")
                .arg(address.toHtmlEscaped(), address.toHtmlEscaped()));
    setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(address);
    // The label does not open the address itself; activating the link only calls OnClick.
    connect(this, &QLabel::linkActivated, this, [this] {
        if (OnClick)
            OnClick();
    });
}

namespace {

bool isKeyCharacter(QChar c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The key a caption marks itself with "&", if any.
std::optional<QChar> markedKey(const QString& caption)
{
    // Stops one short of the end, since a final "&" marks nothing.
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != '&')
            continue;
        if (caption[i + 1] != '&')
            return caption[i + 1].toLower();
        // Steps over the second half of "&&", which would otherwise seem to mark the character
        // after it.
        ++i;
    }
    return std::nullopt;
}

} // namespace

// Goes through the captions in order, earlier ones choosing first. "&Load", "Languages", "Lists"
// become "&Load", "L&anguages", "L&ists": L is taken by the first, so the others move on to their
// next free character. A caption with none left stays unmarked.
QStringList withAccessKeys(const QStringList& captions)
{
    std::set<QChar> taken;
    QStringList result;
    for (const QString& caption : captions) {
        QString shown = caption;
        if (const auto key = markedKey(caption)) {
            taken.insert(*key);
        } else {
            for (qsizetype i = 0; i < caption.size(); ++i) {
                // insert both tests and claims the key: second is true only if it was free. Lower
                // case makes "L" and "l" one key.
                if (isKeyCharacter(caption[i]) && taken.insert(caption[i].toLower()).second) {
                    shown.insert(i, '&');
                    // One mark per caption; going on would claim keys that later captions need.
                    break;
                }
            }
        }
        result << shown;
    }
    return result;
}

} // namespace nivordo
