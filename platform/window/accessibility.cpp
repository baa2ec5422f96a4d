// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#include "platform/window/accessibility.h"
#include "platform/window/access_label.h"
#include "platform/window/controls.h"

#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QTextLayout>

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

// A display area as assistive technology reads it: static text named by its words with Qt's
// label's role, states and relations, whose text a reader reviews line by line as the area draws
// it, at the size it draws it. It has no caret and no selection.
class DisplayAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
    using Boundary = QAccessible::TextBoundaryType;

public:
    explicit DisplayAccessible(AccessLabel* label)
        : QAccessibleWidget(label, QAccessible::StaticText)
    {}

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = true;
        return state;
    }

    QList<std::pair<QAccessibleInterface*, QAccessible::Relation>>
    relations(QAccessible::Relation match) const override
    {
        auto related = QAccessibleWidget::relations(match);
        if (match & QAccessible::Labelled) {
            if (QAccessibleInterface* buddy =
                    QAccessible::queryAccessibleInterface(label()->buddy()))
                related.emplace_back(buddy, QAccessible::Labelled);
        }
        return related;
    }

    using QAccessibleWidget::text;
    QString text(int startOffset, int endOffset) const override
    {
        return startOffset <= endOffset ? shown().mid(startOffset, endOffset - startOffset)
                                        : QString();
    }
    int characterCount() const override { return int(shown().size()); }

    QString textAtOffset(int offset, Boundary type, int* start, int* end) const override
    {
        return textNear(offset, type, 0, start, end);
    }
    QString textBeforeOffset(int offset, Boundary type, int* start, int* end) const override
    {
        return textNear(offset, type, -1, start, end);
    }
    QString textAfterOffset(int offset, Boundary type, int* start, int* end) const override
    {
        return textNear(offset, type, +1, start, end);
    }

    // The whole text is one run in the font it is drawn in. The size is in points, as Qt's own
    // text widgets give it and its bridge to AT-SPI expects; not rounded, as the shrunk sizes are
    // whole pixels, not points.
    QString attributes(int offset, int* start, int* end) const override
    {
        if (readOffset(offset) < 0) {
            *start = *end = -1;
            return {};
        }
        *start = 0;
        *end = characterCount();
        const qreal points = QFontInfo(label()->shownLayout().font()).pointSizeF();
        return QStringLiteral("font-size:%1pt;").arg(points);
    }

    QRect characterRect(int offset) const override
    {
        if (offset < 0 || offset >= characterCount())
            return {};
        const QTextLayout& layout = label()->shownLayout();
        const QTextLine line = layout.lineForTextPosition(offset);
        if (!line.isValid())
            return {};
        const QRectF box(line.cursorToX(offset), line.y(),
                         QFontMetricsF(layout.font()).horizontalAdvance(shown().at(offset)),
                         line.height());
        const QPointF onScreen = label()->mapToGlobal(box.topLeft() + label()->shownLayoutOrigin());
        return QRectF(onScreen, box.size()).toRect();
    }
    int offsetAtPoint(const QPoint& point) const override
    {
        const QTextLayout& layout = label()->shownLayout();
        const QPointF inLayout =
            label()->mapFromGlobal(QPointF(point)) - label()->shownLayoutOrigin();
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine line = layout.lineAt(i);
            if (line.naturalTextRect().contains(inLayout))
                return line.xToCursor(inLayout.x(), QTextLine::CursorOnCharacter);
        }
        return -1;
    }

    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    int selectionCount() const override { return 0; }
    void selection(int, int* start, int* end) const override { *start = *end = 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    void scrollToSubstring(int, int) override {}

private:
    AccessLabel* label() const { return static_cast<AccessLabel*>(widget()); }
    // What the area draws: the shown text, or where even the smallest size cannot hold it, its
    // beginning ending in "…".
    QString shown() const { return label()->shownLayout().text(); }

    // An offset as a reader gives it: -1 for the end of the text, -2 for the caret. Negative if
    // it lies outside the text.
    int readOffset(int offset) const
    {
        if (offset == -1)
            return characterCount();
        if (offset == -2)
            return cursorPosition();
        return offset <= characterCount() ? offset : -1;
    }

    // The piece of text at `offset` (step 0), or the one before (-1) or after it (+1). Lines
    // are the area's own; words, sentences and the rest as Qt finds them in any text.
    QString textNear(int offset, Boundary type, int step, int* start, int* end) const
    {
        if (type == QAccessible::LineBoundary)
            return lineText(lineNumberAt(offset), step, start, end);
        if (step < 0)
            return QAccessibleTextInterface::textBeforeOffset(offset, type, start, end);
        if (step > 0)
            return QAccessibleTextInterface::textAfterOffset(offset, type, start, end);
        return QAccessibleTextInterface::textAtOffset(offset, type, start, end);
    }

    int lineNumberAt(int offset) const
    {
        offset = readOffset(offset);
        const QTextLine line = label()->shownLayout().lineForTextPosition(offset);
        return offset >= 0 && line.isValid() ? line.lineNumber() : -1;
    }

    // The line `step` lines away from line `number`, if both exist.
    QString lineText(int number, int step, int* start, int* end) const
    {
        const QTextLayout& layout = label()->shownLayout();
        if (number < 0 || number + step < 0 || number + step >= layout.lineCount()) {
            *start = *end = -1;
            return {};
        }
        const QTextLine line = layout.lineAt(number + step);
        *start = line.textStart();
        *end = line.textStart() + line.textLength();
        return text(*start, *end);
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
    if (auto* display = qobject_cast<AccessLabel*>(object))
        return new DisplayAccessible(display);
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
