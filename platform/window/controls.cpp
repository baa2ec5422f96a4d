// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#include "platform/window/controls.h"
#include "platform/window/access_keys.h"

#include <QFontDatabase>
#include <QPainter>
#include <QTextCharFormat>

#include <algorithm>
#include <cmath>

namespace nivordo {

Button::Button(const QString& caption, QWidget* parent) : QPushButton(caption, parent)
{
    setAutoDefault(true); // Enter clicks the focused button, as Space does
    connect(this, &QPushButton::clicked, this, [this] { Click(); });
}

void Button::Click()
{
    if (OnClick)
        OnClick();
}

Button::TagValue::operator int() const
{
    return button_.isCheckable() ? int(button_.isChecked()) : value_;
}

Button::TagValue& Button::TagValue::operator=(int value)
{
    if (button_.isCheckable())
        button_.setChecked(value != 0);
    else
        value_ = value;
    return *this;
}

MenuItem::MenuItem(const QString& caption, QObject* parent) : QAction(caption, parent)
{
    connect(this, &QAction::triggered, this, [this] {
        if (OnClick)
            OnClick();
    });
}

void MenuItem::Click()
{
    if (isEnabled())
        trigger();
}

namespace {

std::chrono::milliseconds steadyNow()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
}

} // namespace

IntervalTimer::IntervalTimer(int interval, bool enabled, QObject* parent)
    : QObject(parent), clock_(steadyNow)
{
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(interval);
    connect(&timer_, &QTimer::timeout, this, [this] {
        if (OnTimer)
            OnTimer();
    });
    setEnabled(enabled);
}

void IntervalTimer::setInterval(int milliseconds)
{
    if (milliseconds == timer_.interval())
        return;
    // QTimer::setInterval restarts a running countdown, as a real change must.
    timer_.setInterval(milliseconds);
    if (timer_.isActive())
        restartedAt_ = clock_();
}

void IntervalTimer::setEnabled(bool enabled)
{
    if (enabled == timer_.isActive())
        return;
    if (enabled) {
        timer_.start();
        restartedAt_ = clock_();
    } else {
        timer_.stop();
    }
}

int IntervalTimer::remainingTime() const
{
    if (!timer_.isActive())
        return -1;
    const std::chrono::milliseconds period(timer_.interval());
    if (period <= std::chrono::milliseconds::zero())
        return 0;
    // The ticks come one interval apart, counted from the last restart.
    return static_cast<int>((period - (clock_() - restartedAt_) % period).count());
}

TrackBar::TrackBar(QWidget* parent) : QSlider(Qt::Horizontal, parent)
{
    // First, so that the handler finds the new position described.
    connect(this, &QAbstractSlider::valueChanged, this, &TrackBar::describeValue);
    // Qt applies a user's action after announcing it; apply it first, so the handler sees
    // the new position, then report once whether or not it moved.
    connect(this, &QAbstractSlider::actionTriggered, this, [this] {
        applyingUserAction_ = true;
        setValue(sliderPosition());
        applyingUserAction_ = false;
        if (OnChange)
            OnChange();
    });
    connect(this, &QAbstractSlider::valueChanged, this, [this] {
        if (!applyingUserAction_ && OnChange)
            OnChange();
    });
}

void TrackBar::setValueText(std::function<QString(int position)> text)
{
    valueText_ = std::move(text);
    describeValue();
}

QString TrackBar::valueText() const
{
    return valueText_ ? valueText_(value()) : QString();
}

void TrackBar::describeValue()
{
    const QString text = valueText();
    setToolTip(text);
    // Also tells assistive technology that the description changed.
    setAccessibleDescription(text);
}

QFont sansSerif(int pixelSize, bool bold)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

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

AccessLabel::AccessLabel(QWidget* parent) : QLabel(parent) {}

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
    fitted_.reset();
    if (area.isEmpty() || fitsIn(*layOut(shown_, font(), QTextOption::WordWrap), area))
        return;
    QFont shrunk = font();
    // At least one try, at the smallest size, also for a label whose font is smaller still.
    for (int size = std::max(QFontInfo(font()).pixelSize(), kSmallestPixelSize);
         size >= kSmallestPixelSize; --size) {
        shrunk.setPixelSize(size);
        fitted_ = layOut(shown_, shrunk, QTextOption::WrapAtWordBoundaryOrAnywhere);
        if (fitsIn(*fitted_, area))
            return;
    }
    fitted_ = layOut(elided(*fitted_, area), shrunk, QTextOption::WrapAtWordBoundaryOrAnywhere);
}

QStringList AccessLabel::shownLines() const
{
    const std::unique_ptr<QTextLayout> measured =
        fitted_ ? nullptr : layOut(shown_, font(), QTextOption::WordWrap);
    const QTextLayout& layout = fitted_ ? *fitted_ : *measured;
    QStringList lines;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        lines << layout.text().mid(line.textStart(), line.textLength());
    }
    return lines;
}

int AccessLabel::shownPixelSize() const
{
    return QFontInfo(fitted_ ? fitted_->font() : font()).pixelSize();
}

void AccessLabel::paintEvent(QPaintEvent* event)
{
    if (!fitted_) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    const QRect area = contentsRect();
    const qreal height = fitted_->boundingRect().height();
    fitted_->draw(&painter,
                  QPointF(area.left(), area.top() + std::floor((area.height() - height) / 2)));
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

StatusBar::StatusBar(QWidget* parent)
    : QStatusBar(parent), panel_(new QLabel(this)), announcer_(new Announcer(this))
{
    // A path is text: markup in a file name must show as written, never load an image.
    panel_->setTextFormat(Qt::PlainText);
    setSizeGripEnabled(false);
    addWidget(panel_, 1);
}

void StatusBar::setPanelText(const std::string& text)
{
    text_ = text;
    panel_->setText(QString::fromStdString(text));
    panel_->setAccessibleName(panel_->text());
}

LinkLabel::LinkLabel(const QString& address, QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::RichText);
    setText(QStringLiteral("<a href=\"%1\">%2</a>")
                .arg(address.toHtmlEscaped(), address.toHtmlEscaped()));
    setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(address);
    connect(this, &QLabel::linkActivated, this, [this] {
        if (OnClick)
            OnClick();
    });
}

} // namespace nivordo
