// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#pragma once

// Controls that behave the way the window's handlers expect, on top of Qt Widgets.

#include "platform/window/accessibility.h"

#include <QAction>
#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>

namespace nivordo {

/// A push button with an integer tag. Click() from code runs the handler even while the
/// button is disabled. A checkable button is checked by its handler, through its tag.
class Button : public QPushButton {
    Q_OBJECT
public:
    /// The tag: an integer for the handlers. A checkable button's tag is its checked state
    /// itself (1 checked, 0 not), so that the button always shows what its tag says.
    class TagValue {
    public:
        explicit TagValue(Button& button) : button_(button) {}
        TagValue(const TagValue&) = delete;
        operator int() const;
        TagValue& operator=(int value);

    private:
        Button& button_;
        int value_ = 0;
    };

    explicit Button(const QString& caption, QWidget* parent);

    TagValue Tag{*this};
    std::function<void()> OnClick;

    void Click();

protected:
    // A click runs the handler, and the handler decides what the button shows.
    void nextCheckState() override {}
};

/// A menu item. Click() from code runs the handler only while the item is enabled.
class MenuItem : public QAction {
    Q_OBJECT
public:
    MenuItem(const QString& caption, QObject* parent);

    std::function<void()> OnClick;

    void Click();
};

/// The interval timer: its countdown restarts only when the interval or the enabled state
/// really changes, and enabling it never ticks at once.
class IntervalTimer : public QObject {
    Q_OBJECT
public:
    IntervalTimer(int interval, bool enabled, QObject* parent);

    std::function<void()> OnTimer;

    int interval() const { return timer_.interval(); }
    bool enabled() const { return timer_.isActive(); }
    void setInterval(int milliseconds);
    void setEnabled(bool enabled);

signals:
    /// The countdown started over: the next tick is one full interval away.
    void countdownRestarted();

private:
    QTimer timer_;
};

/// A horizontal slider that reports a change on every scroll notification from the user,
/// also when the position stays, and a change from code only when the position changes.
class TrackBar : public QSlider {
    Q_OBJECT
public:
    explicit TrackBar(QWidget* parent);

    std::function<void()> OnChange;

    /// Tells in words what each position means; the tooltip and assistive technology say it
    /// for the current position.
    void setValueText(std::function<QString(int position)> text);
    /// The current position in words.
    QString valueText() const;

    /// Tells in a number what each position means (seconds, say), on a scale from 0 to the
    /// largest number: assistive technology reads it as the slider's value instead of the
    /// position.
    void setValueNumber(std::function<double(int position)> number);
    /// The current position as a number; the position itself while none was set.
    double valueNumber() const { return numberAt(value()); }
    /// The largest number of any position: the top of the scale.
    double valueNumberTop() const;
    /// Moves to the position whose number is nearest to `number`, as a move from code does.
    void setValueNumber(double number);

private:
    void describeValue();
    double numberAt(int position) const;

    bool applyingUserAction_ = false;
    std::function<QString(int)> valueText_;
    std::function<double(int)> valueNumber_;
};

/// A status bar with one text panel that spans the whole bar. Its announcer tells a screen
/// reader the news, as status messages.
class StatusBar : public QStatusBar {
    Q_OBJECT
public:
    /// The announcer tells its news to `assistiveTechnology`.
    StatusBar(AssistiveTechnology assistiveTechnology, QWidget* parent);

    void setPanelText(const std::string& text);

    Announcer* announcer() const { return announcer_; }

private:
    QLabel* panel_;
    Announcer* announcer_;
};

/// A label that shows an address as a link and runs OnClick when it is activated by the
/// mouse, or by Enter or Space while it has the focus. It is one stop of the Tab chain, shows
/// the focus, and assistive technology sees it as a link named by its address.
class LinkLabel : public QLabel {
    Q_OBJECT
public:
    LinkLabel(const QString& address, QWidget* parent);

    std::function<void()> OnClick;

    void Click();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

/// The system's sans-serif at a pixel size: the windows' designed font does not exist here.
QFont sansSerif(int pixelSize, bool bold = false);

} // namespace nivordo
