// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#pragma once

// What assistive technology sees of the windows beyond Qt's own widgets: panels that leave out
// their decorations, and news that a screen reader speaks without moving the focus.

#include <QAccessible>
#include <QFrame>
#include <QObject>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>

namespace nivordo {

/// Lets assistive technology see the panels, notifications, slider and links of the windows as
/// this file and controls.h describe them; every such control calls it when it is made.
void installAccessibleInterfaces();

/// A shape or bevel drawn for the look only. The Panel it lies on leaves it out of the
/// accessibility tree.
class Decoration : public QFrame {
    Q_OBJECT
public:
    explicit Decoration(QWidget* parent);
};

/// A widget that holds controls. Assistive technology sees it with `role` under its accessible
/// name, and sees its children except the Decorations.
class Panel : public QFrame {
    Q_OBJECT
public:
    Panel(QAccessible::Role role, QWidget* parent);

    QAccessible::Role accessibleRole() const { return role_; }

private:
    QAccessible::Role role_;
};

/// One piece of news, read by assistive technology as a notification named by its text. The
/// text never changes, so a screen reader that comes to it late still reads what was said.
class Notification : public QObject {
    Q_OBJECT
public:
    Notification(const QString& text, QObject* parent);

    const QString& text() const { return text_; }

private:
    QString text_;
};

/// Where the news of an Announcer goes: the assistive technology that listens, if any.
struct AssistiveTechnology {
    /// Whether one listens now.
    std::function<bool()> listens;
    /// Hands it an event, as it happens.
    std::function<void(QAccessibleEvent* event)> notice;

    /// The desktop's, through Qt's bridge: it listens while a screen reader has made Qt's
    /// accessibility active.
    static AssistiveTechnology desktop();
};

/// News for assistive technology: each announcement is a notification that a screen reader
/// speaks at once, wherever the focus is, leaving the focus where it was. Under a status bar it
/// is spoken as the bare text, as a status message is. It is no control: it stays out of the
/// tree that a reader browses, and only its parent leads to it.
class Announcer : public QObject {
    Q_OBJECT
public:
    /// How many announcements stay readable: a busy screen reader reads each one well after it
    /// was made (a minute of cards at the fastest pace).
    static constexpr qsizetype kKept = 64;

    /// Tells its news to `assistiveTechnology`.
    Announcer(AssistiveTechnology assistiveTechnology, QObject* parent);

    /// Announces `text`, unless it is empty. While no assistive technology listens it builds
    /// nothing at all.
    void announce(const QString& text);

    /// Gathers the announcements made while it lives into one, made when the outermost batch
    /// ends: a screen reader cuts a phrase short for the next one, so news that comes together
    /// is spoken together.
    class Batch {
    public:
        explicit Batch(Announcer& announcer);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        Announcer& announcer_;
    };

private:
    void show(const QString& text);

    QStringList pending_;
    int batches_ = 0;
    std::deque<Notification*> kept_;
    AssistiveTechnology assistiveTechnology_;
};

} // namespace nivordo
