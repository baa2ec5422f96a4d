// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#include "platform/window/accessibility.h"
#include "platform/window/controls.h"

#include <QAccessibleObject>
#include <QAccessibleWidget>

#include <cmath>

namespace nivordo {

namespace {

// A panel's children as assistive technology sees them: its controls, not its decorations.
class PanelAccessible : public QAccessibleWidget {
public:
    explicit PanelAccessible(Panel* panel) : QAccessibleWidget(panel, panel->accessibleRole()) {}

    int childCount() const override { return int(controls().size()); }

    QAccessibleInterface* child(int index) const override
    {
        const QList<QWidget*> children = controls();
        return index >= 0 && index < children.size()
                   ? QAccessible::queryAccessibleInterface(children[index])
                   : nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return child ? int(controls().indexOf(qobject_cast<QWidget*>(child->object()))) : -1;
    }

private:
    QList<QWidget*> controls() const
    {
        QList<QWidget*> result;
        for (QWidget* child : widget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (!child->isWindow() && !qobject_cast<Decoration*>(child))
                result << child;
        }
        return result;
    }
};

// An announcement: a notification named by its text, found through the announcer's parent.
class NotificationAccessible : public QAccessibleObject {
public:
    explicit NotificationAccessible(Notification* notification) : QAccessibleObject(notification) {}

    QAccessibleInterface* parent() const override
    {
        return QAccessible::queryAccessibleInterface(object()->parent()->parent());
    }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name ? static_cast<Notification*>(object())->text() : QString();
    }
    QAccessible::Role role() const override { return QAccessible::Notification; }
    QAccessible::State state() const override { return {}; }
};

// The slider as assistive technology reads it: its value is the number the window gave each
// position (the seconds of the interval), on a scale that starts at 0, as readers compute a
// share of the scale from the value alone.
class TrackBarAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit TrackBarAccessible(TrackBar* slider) : QAccessibleWidget(slider, QAccessible::Slider)
    {}

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QVariant currentValue() const override { return slider()->valueNumber(); }
    void setCurrentValue(const QVariant& value) override
    {
        slider()->setValueNumber(value.toDouble());
    }
    QVariant maximumValue() const override { return slider()->valueNumberTop(); }
    QVariant minimumValue() const override { return 0.0; }
    // Readers speak the value with as many decimals as the step has: the value's own
    // precision says 3 seconds as "3" and 2.5 seconds as "2.5".
    QVariant minimumStepSize() const override
    {
        const double value = slider()->valueNumber();
        double step = 1;
        for (int decimals = 0; decimals < 3 && value / step != std::round(value / step); ++decimals)
            step /= 10;
        return step;
    }

private:
    TrackBar* slider() const { return static_cast<TrackBar*>(widget()); }
};

// A link label as assistive technology reads it: a link that can be pressed.
class LinkLabelAccessible : public QAccessibleWidget {
public:
    explicit LinkLabelAccessible(LinkLabel* label) : QAccessibleWidget(label, QAccessible::Link) {}

    QStringList actionNames() const override
    {
        return QStringList{pressAction()} << QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override
    {
        if (action == pressAction())
            static_cast<LinkLabel*>(widget())->Click();
        else
            QAccessibleWidget::doAction(action);
    }
};

QAccessibleInterface* accessibleInterface(const QString&, QObject* object)
{
    if (auto* panel = qobject_cast<Panel*>(object))
        return new PanelAccessible(panel);
    if (auto* notification = qobject_cast<Notification*>(object))
        return new NotificationAccessible(notification);
    if (auto* slider = qobject_cast<TrackBar*>(object))
        return new TrackBarAccessible(slider);
    if (auto* link = qobject_cast<LinkLabel*>(object))
        return new LinkLabelAccessible(link);
    return nullptr;
}

} // namespace

// Qt asks its factories, newest first, for each object that assistive technology meets.
void installAccessibleInterfaces()
{
    static const bool installed = (QAccessible::installFactory(accessibleInterface), true);
    Q_UNUSED(installed);
}

Decoration::Decoration(QWidget* parent) : QFrame(parent) {}

Panel::Panel(QAccessible::Role role, QWidget* parent) : QFrame(parent), role_(role)
{
    installAccessibleInterfaces();
}

Notification::Notification(const QString& text, QObject* parent) : QObject(parent), text_(text)
{
    installAccessibleInterfaces();
}

AssistiveTechnology AssistiveTechnology::desktop()
{
    return {&QAccessible::isActive, &QAccessible::updateAccessibility};
}

Announcer::Announcer(AssistiveTechnology assistiveTechnology, QObject* parent)
    : QObject(parent), assistiveTechnology_(std::move(assistiveTechnology))
{}

void Announcer::announce(const QString& text)
{
    if (text.isEmpty() || !assistiveTechnology_.listens())
        return;
    if (batches_ > 0)
        pending_ << text;
    else
        show(text);
}

void Announcer::show(const QString& text)
{
    text_ = text;
    // A new object for every announcement: a reader that reads an older one late must not
    // find it renamed to a newer text.
    auto* notification = new Notification(text, this);
    kept_.push_back(notification);
    if (kept_.size() > kKept) {
        delete kept_.front();
        kept_.pop_front();
    }
    // Showing a notification is what a screen reader speaks, whatever has the focus.
    QAccessibleEvent shown(notification, QAccessible::ObjectShow);
    assistiveTechnology_.notice(&shown);
}

Announcer::Batch::Batch(Announcer& announcer) : announcer_(announcer)
{
    ++announcer_.batches_;
}

Announcer::Batch::~Batch()
{
    if (--announcer_.batches_ > 0 || announcer_.pending_.isEmpty())
        return;
    const QString together = announcer_.pending_.join(' ');
    announcer_.pending_.clear();
    announcer_.show(together);
}

} // namespace nivordo
