// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#include "platform/window/access_label.h"
#include "platform/window/access_keys.h"
#include "platform/window/accessibility.h"

#include <QPainter>
#include <QTextCharFormat>

#include <algorithm>
#include <cmath>

namespace nivordo {

namespace {

constexpr qsizetype kMaxShownLength = AccessLabel::kMaxShownLength;
constexpr int kSmallestPixelSize = 12;
constexpr QChar kEllipsis(0x2026);

QString shownPart(const QString& caption)
{
    if (caption.size() <= kMaxShownLength)
        return caption;
    QString part = caption.left(kMaxShownLength);
    if (part.back().isHighSurrogate())
        part.chop(1);
    return part + kEllipsis;
}

bool fitsIn(const QTextLayout& layout, const QSizeF& area)
{
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        if (line.naturalTextWidth() > area.width() || line.rect().bottom() > area.height())
            return false;
    }
    return true;
}

// The text of `layout` up to its last line that fits the area's height, that line ending
// in "…".
QString elided(const QTextLayout& layout, const QSizeF& area)
{
    int last = 0;
    while (last + 1 < layout.lineCount() &&
           layout.lineAt(last + 1).rect().bottom() <= area.height())
        ++last;
    const int start = layout.lineAt(last).textStart();
    const QString rest = layout.text().mid(start);
    return layout.text().left(start) +
           QFontMetricsF(layout.font()).elidedText(rest, Qt::ElideRight, area.width());
}

} // namespace

QString shownCardText(const QString& caption)
{
    return parseAccessText(shownPart(caption)).plain;
}

AccessLabel::AccessLabel(QWidget* parent) : QLabel(parent)
{
    installAccessibleInterfaces();
    fit();
}

AccessLabel::~AccessLabel() = default;

void AccessLabel::setCaption(const QString& caption)
{
    caption_ = caption;
    const QString shown = shownPart(caption);
    const AccessText text = parseAccessText(shown);
    shown_ = text.plain;
    underlines_.clear();
    for (const qsizetype key : text.keys) {
        QTextCharFormat underline;
        underline.setFontUnderline(true);
        underlines_ << QTextLayout::FormatRange{int(key), 1, underline};
    }
    // Rich text only where a key is to be underlined: laying out a document costs at start-up.
    const bool marked = shown.contains('&');
    setTextFormat(marked ? Qt::RichText : Qt::PlainText);
    setText(marked ? accessKeyMarkup(shown) : shown);
    setAccessibleName(shown_);
    fit();
}

std::unique_ptr<QTextLayout> AccessLabel::layOut(const QString& text, const QFont& font,
                                                 QTextOption::WrapMode wrap) const
{
    auto layout = std::make_unique<QTextLayout>(text, font);
    QTextOption option(alignment() & Qt::AlignHorizontal_Mask);
    option.setWrapMode(wrap);
    layout->setTextOption(option);
    layout->setFormats(underlines_);
    const qreal leading = QFontMetricsF(font).leading();
    qreal height = -leading;
    layout->beginLayout();
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        line.setLineWidth(contentsRect().width());
        height += leading;
        line.setPosition({0, height});
        height += line.height();
    }
    layout->endLayout();
    return layout;
}

void AccessLabel::fit()
{
    // Text that the label's own word wrap shows whole is left to it, so it looks as it always
    // did; the rest is broken inside words and shrunk here.
    const QSizeF area = contentsRect().size();
    layout_ = layOut(shown_, font(), QTextOption::WordWrap);
    fitted_ = !area.isEmpty() && !fitsIn(*layout_, area);
    if (!fitted_)
        return;
    QFont shrunk = font();
    // At least one try, at the smallest size, also for a label whose font is smaller still.
    for (int size = std::max(QFontInfo(font()).pixelSize(), kSmallestPixelSize);
         size >= kSmallestPixelSize; --size) {
        shrunk.setPixelSize(size);
        layout_ = layOut(shown_, shrunk, QTextOption::WrapAtWordBoundaryOrAnywhere);
        if (fitsIn(*layout_, area))
            return;
    }
    layout_ = layOut(elided(*layout_, area), shrunk, QTextOption::WrapAtWordBoundaryOrAnywhere);
}

QPointF AccessLabel::shownLayoutOrigin() const
{
    const QRect area = contentsRect();
    const qreal height = layout_->boundingRect().height();
    return {qreal(area.left()), area.top() + std::floor((area.height() - height) / 2)};
}

void AccessLabel::paintEvent(QPaintEvent* event)
{
    if (!fitted_) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    layout_->draw(&painter, shownLayoutOrigin());
}

void AccessLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    fit();
}

void AccessLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        fit();
}

} // namespace nivordo
