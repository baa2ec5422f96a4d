// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#pragma once

// Captions with "&" marking an access key: choosing the keys of a menu level and showing them.

#include <QList>
#include <QString>
#include <QStringList>

namespace nivordo {

/// Text with "&" marks split into the text shown and the positions of its underlined keys.
struct AccessText {
    QString plain;
    QList<qsizetype> keys;
};

/// Reads "&" marks: "&x" underlines x, "&&" shows one "&", a last "&" shows as itself.
AccessText parseAccessText(const QString& caption);

/// Text with "&" marking an access key, as rich text for a label: the key underlined, "&&"
/// shown as one "&", blanks kept.
QString accessKeyMarkup(const QString& caption);

/// Text with "&" marking an access key, as plain text for assistive technology.
QString withoutAccessKeyMarks(const QString& caption);

/// A menu caption as a dialog's title: without its access-key marks and the dots that say the
/// command opens a dialog.
QString titleOf(const QString& caption);

/// Captions of one menu level with access keys: each caption without "&" gets one before its
/// first digit or Latin letter that no earlier item of the level has taken. A caption with
/// none free gets none.
QStringList withAccessKeys(const QStringList& captions);

} // namespace nivordo
