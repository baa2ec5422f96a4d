// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#include "platform/window/access_keys.h"

#include <optional>
#include <set>

namespace nivordo {

// A mark's position is the length of the plain text before the marked character is appended, so
// keys index the shown text, not the caption: "A && &B" gives "A & B" with key 4.
AccessText parseAccessText(const QString& caption)
{
    AccessText text;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == '&' && i + 1 < caption.size()) {
            // Stepping past the prefix lets the shared append below add the character after it,
            // which for "&&" is the second "&".
            if (caption[++i] != '&')
                text.keys << text.plain.size();
        }
        text.plain += caption[i];
    }
    return text;
}

QString accessKeyMarkup(const QString& caption)
{
    const AccessText text = parseAccessText(caption);
    QString html = QStringLiteral("<span style=\"white-space:pre-wrap\">");
    for (qsizetype i = 0; i < text.plain.size(); ++i) {
        // Escaping one character at a time keeps the index in step with the key positions,
        // although "<" grows to "&lt;".
        const QString escaped = QString(text.plain[i]).toHtmlEscaped();
        html += text.keys.contains(i) ? QStringLiteral("<u>") + escaped + QStringLiteral("</u>")
                                      : escaped;
    }
    return html + QStringLiteral("</span>");
}

QString withoutAccessKeyMarks(const QString& caption)
{
    return parseAccessText(caption).plain;
}

QString titleOf(const QString& caption)
{
    // Trimming first exposes dots that blanks follow; the second trim drops a blank left before
    // them, so "&Open ... " becomes "Open".
    QString title = withoutAccessKeyMarks(caption).trimmed();
    while (title.endsWith('.') || title.endsWith(QChar(0x2026)))
        title.chop(1);
    return title.trimmed();
}

namespace {

bool isKeyCharacter(QChar c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The key a caption marks itself with "&", if any.
std::optional<QChar> markedKey(const QString& caption)
{
    const AccessText text = parseAccessText(caption);
    if (text.keys.isEmpty())
        return std::nullopt;
    // Only the first mark counts, in lower case to match the keys stored by withAccessKeys.
    return text.plain[text.keys.first()].toLower();
}

} // namespace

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
                // The insertion succeeds only for a key not yet taken: "Copy", "Cut" become
                // "&Copy", "C&ut".
                if (isKeyCharacter(caption[i]) && taken.insert(caption[i].toLower()).second) {
                    shown.insert(i, '&');
                    break;
                }
            }
        }
        result << shown;
    }
    return result;
}

} // namespace nivordo
