// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#include "platform/window/dialogs.h"

#include "platform/runtime/text_encoding.h"

namespace nivordo {

// Readies text for message boxes: closing punctuation, a length limit, and paths as decoded text.
QString withFullStop(const QString& message)
{
    // Letters, digits and "?" sort above "." and gain one; "!" and ")" do not.
    if (!message.isEmpty() && message.back() > QChar('.'))
        return message + '.';
    return message;
}

QString shortened(const QString& text, qsizetype maxLength)
{
    if (text.size() <= maxLength)
        return text;
    const QString gap = QStringLiteral("…");
    const qsizetype head = (maxLength - gap.size()) / 2;
    // The tail takes the odd character: 200 gives 99 + 1 + 100.
    const qsizetype tail = maxLength - gap.size() - head;
    return text.left(head) + gap + text.right(tail);
}

QString shownPath(const std::string& path)
{
    // Cut after decoding, so the limit counts QString characters, not path bytes.
    return shortened(QString::fromStdString(platform::shownText(path)));
}

} // namespace nivordo
