// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#pragma once

#include <QAccessible>
#include <QRegularExpression>
#include <QStringList>
#include <QWidget>

namespace nivordo::test {

/// The text of `object` as assistive technology reads it; null where it offers none.
inline QAccessibleTextInterface* readableText(QObject* object)
{
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(object);
    return accessible ? accessible->textInterface() : nullptr;
}

/// The lines of `object`'s text as a screen reader reads them: the first line, then each line
/// after the one it read last. A line read twice shows as twice.
inline QStringList linesRead(QObject* object)
{
    QStringList lines;
    QAccessibleTextInterface* text = readableText(object);
    if (!text)
        return lines;
    int start = 0;
    int end = 0;
    QString line = text->textAtOffset(0, QAccessible::LineBoundary, &start, &end);
    // Bounded, so that a reader stuck on one line fails the test instead of hanging it.
    while (start >= 0 && end > start && lines.size() <= text->characterCount()) {
        lines << line;
        line = text->textAfterOffset(start, QAccessible::LineBoundary, &start, &end);
    }
    return lines;
}

/// What a status bar's panel says to a screen reader: the name of the status bar's first
/// child; empty when it has none.
inline QString panelRead(QWidget* statusBar)
{
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(statusBar);
    QAccessibleInterface* panel = bar && bar->childCount() > 0 ? bar->child(0) : nullptr;
    return panel ? panel->text(QAccessible::Name) : QString();
}

/// The pixel size that `widget`'s text is drawn at, from the font size (in points) that its
/// text attributes give assistive technology; -1 without one.
inline int pixelSizeRead(QWidget* widget)
{
    QAccessibleTextInterface* text = readableText(widget);
    int start = 0;
    int end = 0;
    const QString attributes = text ? text->attributes(0, &start, &end) : QString();
    static const QRegularExpression fontSize(QStringLiteral("(?:^|;)font-size:([0-9.]+)pt;"));
    const QRegularExpressionMatch points = fontSize.match(attributes);
    return points.hasMatch() ? qRound(points.captured(1).toDouble() * widget->logicalDpiY() / 72)
                             : -1;
}

} // namespace nivordo::test
