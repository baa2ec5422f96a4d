// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#pragma once

#include <QLabel>
#include <QList>
#include <QPointF>
#include <QString>
#include <QTextLayout>
#include <QTextOption>
#include <cstddef>
#include <memory>

namespace nivordo {

/// Text as a display area shows it: without access-key marks, a very long one cut short.
QString shownCardText(const QString& caption);

/// A display area: text with "&" as an access-key prefix (the "&" hidden and the next
/// character underlined; "&&" shows one "&"), wrapped between words. A word wider than the
/// area breaks inside the word; text that still does not fit shrinks, down to 12 pixels, and
/// only then ends in "…". Only the beginning of a very long entry is shown.
class AccessLabel : public QLabel {
    Q_OBJECT
public:
    /// Enough for any display area at the smallest size; a longer entry is cut with "…", so
    /// that a huge word costs no more to lay out than a short one.
    static constexpr qsizetype kMaxShownLength = 600;
    /// The bytes that hold kMaxShownLength characters in any encoding the files come in.
    static constexpr size_t kMaxShownBytes = 4 * kMaxShownLength + 4;

    explicit AccessLabel(QWidget* parent);
    ~AccessLabel() override;

    void setCaption(const QString& caption);
    const QString& caption() const { return caption_; }
    /// The words as the area shows them: without access-key marks, a long entry cut short.
    const QString& shownText() const { return shown_; }

    /// The text as the area draws it: its lines, at the size they are drawn. That is the
    /// label's own word wrap, or where that would cut the text, the fitted layout; so a screen
    /// reader reviews the lines the user sees.
    const QTextLayout& shownLayout() const { return *layout_; }
    /// Where shownLayout() lies in the area: centred as a block between top and bottom.
    QPointF shownLayoutOrigin() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    std::unique_ptr<QTextLayout> layOut(const QString& text, const QFont& font,
                                        QTextOption::WrapMode wrap) const;
    void fit();

    QString caption_;
    QString shown_; // the shown part of the caption, without access-key marks
    QList<QTextLayout::FormatRange> underlines_;
    std::unique_ptr<QTextLayout> layout_;
    // Only where the label's own word wrap would cut the text: this label then draws layout_
    // itself, broken inside words and shrunk.
    bool fitted_ = false;
};

} // namespace nivordo
