// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
// The two display areas of the main window: readable in any palette, and no text ever cut.
#include "platform/window/access_keys.h"
#include "tests/support/screen_reading.h"
#include "tests/support/window_fixture.h"

#include <QApplication>
#include <QStyle>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <memory>

using namespace nivordo;

namespace {

// These tests open the main window through the shared fixture, put captions into its two display
// labels and judge the result in two ways: by what the label reports (lines, pixel size,
// accessible name) and by the pixels of a grabbed image. The free functions supply palettes,
// colour arithmetic and searches for ink. A slot ending in _data fills the table whose rows the
// slot of the same name fetches. The application palette outlives a single test, so cleanup puts
// it back after each row.
const QString kEllipsis(QChar(0x2026));

// Taken from the style and not from the application's current palette, so that cleanup can still
// get it after a test has set the dark one.
QPalette lightPalette()
{
    return QApplication::style()->standardPalette();
}

// The constructor derives the remaining roles from the button and window colours; the text roles
// are then set by hand. Text in 0xee on the white card has a contrast of only about 1.16:1, so a
// label that took its text colour from this palette would fail the 4.5 limit.
QPalette darkPalette()
{
    QPalette dark(QColor(0x35, 0x35, 0x35), QColor(0x2a, 0x2a, 0x2a));
    dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::Text, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::ButtonText, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::Light, QColor(0x50, 0x50, 0x50));
    dark.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
    return dark;
}

// Relative luminance and contrast ratio as the web's accessibility guidelines define them.
double luminance(QRgb rgb)
{
    // Turns a gamma-encoded channel of 0 to 255 into linear light. Channel 10 (0.039) is still on
    // the straight part of the curve, channel 11 (0.043) already on the power part.
    const auto linear = [](int channel) {
        const double c = channel / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    // The weights add up to 1, so black gives 0 and white gives 1.
    return 0.2126 * linear(qRed(rgb)) + 0.7152 * linear(qGreen(rgb)) + 0.0722 * linear(qBlue(rgb));
}

double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    // The brighter colour goes on top, so the order of the arguments does not matter and the
    // result is at least 1. Black on white gives 1.05 / 0.05 = 21. The 0.05 also keeps the divisor
    // above zero.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QImage imageOf(QWidget* widget)
{
    // grab() draws the widget even when the window is not shown. RGB32 gives each pixel an opaque
    // alpha, so pixels can be compared directly with qRgb values, and whole images with each
    // other.
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The pixel of the image that stands out most against `background`: the text's own colour.
QRgb strongestInk(const QImage& image, QRgb background)
{
    // Starts at contrast 1, so an image without any ink returns the background itself.
    QRgb ink = background;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Smoothed glyph edges are blends of text and background and stand out less than the
            // full text colour, so the search settles on a pixel that the glyph covers completely.
            if (contrast(image.pixel(x, y), background) > contrast(ink, background))
                ink = image.pixel(x, y);
        }
    }
    return ink;
}

// Compares exactly, so even the faintest smoothed edge of a glyph counts as ink. The column must
// lie within the image.
bool hasInkInColumn(const QImage& image, int x, QRgb background)
{
    for (int y = 0; y < image.height(); ++y) {
        if (image.pixel(x, y) != background)
            return true;
    }
    return false;
}

bool hasInkInRow(const QImage& image, int y, QRgb background)
{
    for (int x = 0; x < image.width(); ++x) {
        if (image.pixel(x, y) != background)
            return true;
    }
    return false;
}

// Goes round the pool in order, so the text is the same in each run: words(8) ends in "water"
// again. A count of 0 gives an empty string.
QString words(int count)
{
    const QStringList pool = {"water", "house", "river", "green", "summer", "bread", "window"};
    QStringList text;
    for (int i = 0; i < count; ++i)
        text << pool[i % pool.size()];
    return text.join(' ');
}

} // namespace

// QObject has to be the first base for moc. Qt Test runs the private slots as tests; display()
// stands outside them so that it is not taken for one.
class DisplayTest : public QObject, test::WindowFixture {
    Q_OBJECT

private:
    AccessLabel* display(const QString& side)
    {
        // Anything but "left" means the right label, so a misspelt side in a data row would go
        // unnoticed.
        return side == "left" ? form->Label1 : form->Label2;
    }

private slots:
    void init() { startWindowTest(); }
    void cleanup()
    {
        // Done here and not at the end of the test, because a failed check returns from the test
        // early while cleanup still runs.
        QApplication::setPalette(lightPalette());
        finishWindowTest();
    }

    void bothTextsReadWellInAnyPalette_data();
    void bothTextsReadWellInAnyPalette();
    void textThatFitsLooksAsItAlwaysDid_data();
    void textThatFitsLooksAsItAlwaysDid();
    void textIsNeverCut_data();
    void textIsNeverCut();
    void drilledLongWordBreaksInsideTheWord();
    void brokenWordKeepsItsAccessKey();
    void resizedAreaLaysItsTextOutAgain();
    void hugeEntryShowsItsBeginningOnly_data();
    void hugeEntryShowsItsBeginningOnly();
};

void DisplayTest::bothTextsReadWellInAnyPalette_data()
{
    QTest::addColumn<QPalette>("palette");
    QTest::addRow("light") << lightPalette();
    QTest::addRow("dark") << darkPalette();
}

void DisplayTest::bothTextsReadWellInAnyPalette()
{
    QFETCH(QPalette, palette);
    // Set before the window is opened, so that the window is built under this palette. The
    // comparison after open() shows that it really arrived; without it the dark row could pass
    // while testing the light palette.
    QApplication::setPalette(palette);
    TForm1& w = open();
    QCOMPARE(w.palette().color(QPalette::Window), palette.color(QPalette::Window));
    for (AccessLabel* label : {w.Label1, w.Label2}) {
        const QImage image = imageOf(label);
        // The corner stands for the background, which holds as long as no text reaches it.
        const QRgb surface = image.pixel(0, 0);
        QCOMPARE(QColor(surface), QColor(Qt::white)); // the card, under the text too
        // A label without text would give the surface colour back, with contrast 1, so the next
        // check also demands that both labels show something as soon as the window opens.
        const QRgb ink = strongestInk(image, surface);
        QVERIFY2(contrast(ink, surface) >= 4.5,
                 qPrintable(QString("%1 on white: %2:1")
                                .arg(QColor(ink).name())
                                .arg(contrast(ink, surface), 0, 'f', 2)));
        // Ties the measured colour to the palette: the contrast above is that of the text colour
        // and not of some other mark in the image.
        QCOMPARE(QColor(ink), label->palette().color(QPalette::WindowText));
    }
    // Sampled 20 pixels in from the corner, away from the edge of the shape.
    QCOMPARE(QColor(imageOf(w.Shape1).pixel(20, 20)), QColor(Qt::white));
    QCOMPARE(QColor(imageOf(w.Shape2).pixel(20, 20)), QColor(Qt::white));
}

void DisplayTest::textThatFitsLooksAsItAlwaysDid_data()
{
    QTest::addColumn<QString>("side");
    QTest::addColumn<QString>("text");
    for (const QString side : {"left", "right"}) {
        QTest::addRow("%s, one word", qPrintable(side)) << side << "Welcome";
        QTest::addRow("%s, Cyrillic", qPrintable(side)) << side << "Добро пожаловать";
        QTest::addRow("%s, sentence", qPrintable(side))
            << side << "The cat sleeps on the warm windowsill all day";
        // A single ampersand marks the letter after it and a doubled one stands for itself; both
        // take the rich text path of the comparison label.
        QTest::addRow("%s, access key", qPrintable(side)) << side << "R&D";
        QTest::addRow("%s, doubled ampersand", qPrintable(side)) << side << "salt && pepper";
        QTest::addRow("%s, empty", qPrintable(side)) << side << "";
    }
}

void DisplayTest::textThatFitsLooksAsItAlwaysDid()
{
    QFETCH(QString, side);
    QFETCH(QString, text);
    open();
    AccessLabel* label = display(side);
    label->setCaption(text);

    // A plain label as the display areas always were: word wrap between words only.
    QLabel before;
    // The geometry sets the image size as well, and images of different sizes are never equal.
    before.setGeometry(label->geometry());
    before.setFont(label->font());
    before.setAutoFillBackground(true);
    before.setPalette(label->palette());
    before.setAlignment(label->alignment());
    before.setWordWrap(true);
    // Only a text with an ampersand goes through the markup; other text is set as plain text, so
    // that nothing in it can be read as markup.
    const bool marked = text.contains('&');
    before.setTextFormat(marked ? Qt::RichText : Qt::PlainText);
    before.setText(marked ? accessKeyMarkup(text) : text);

    // Checked before the images, so that a text drawn smaller is reported as a size and not merely
    // as two images that differ.
    QCOMPARE(test::pixelSizeRead(label), 20);
    QCOMPARE(imageOf(label), imageOf(&before));
}

void DisplayTest::textIsNeverCut_data()
{
    QTest::addColumn<QString>("side");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("smallest"); // bounds of the pixel size the text is drawn at
    QTest::addColumn<int>("largest");
    QTest::addColumn<bool>("ellipsis");
    const QString longWord = "достопримечательность";
    const QString compound = "Donaudampfschifffahrtsgesellschaftskapitän";
    for (const QString side : {"left", "right"}) {
        // Equal bounds demand exactly 20: a word too wide for the area must be broken, not drawn
        // smaller.
        QTest::addRow("%s, long word", qPrintable(side)) << side << longWord << 20 << 20 << false;
        QTest::addRow("%s, long word with access key", qPrintable(side))
            << side << "достопримечательно&сть" << 20 << 20 << false;
        QTest::addRow("%s, long word in a sentence", qPrintable(side))
            << side << "the " + compound + " is here" << 20 << 20 << false;
        // Here the text has to shrink below 20 and still fit before the smallest size of 12 is
        // reached.
        QTest::addRow("%s, many words", qPrintable(side)) << side << words(32) << 13 << 19 << false;
        QTest::addRow("%s, long word, many times", qPrintable(side))
            << side << QStringList(4, compound).join(' ') << 13 << 19 << false;
        // These 90 words make 564 characters and the endless word below has 580, both under the
        // 600 at which a huge entry is cut. The ellipsis expected here therefore comes from lack
        // of room and not from that limit.
        QTest::addRow("%s, too long for any size", qPrintable(side))
            << side << words(90) << 12 << 12 << true;
        QTest::addRow("%s, one endless word", qPrintable(side))
            << side << QString(580, 'W') << 12 << 12 << true;
    }
}

// Every character is shown, inside the area, unless the text ends in "…" at the smallest size.
void DisplayTest::textIsNeverCut()
{
    QFETCH(QString, side);
    QFETCH(QString, text);
    QFETCH(int, smallest);
    QFETCH(int, largest);
    QFETCH(bool, ellipsis);
    open();
    AccessLabel* label = display(side);
    label->setCaption(text);

    const int size = test::pixelSizeRead(label);
    QVERIFY2(size >= smallest && size <= largest, qPrintable(QString::number(size)));
    const QString plain = withoutAccessKeyMarks(text);
    const QStringList lines = test::linesRead(label);
    // Joined with nothing in between, so a line has to keep the space at which it was broken. That
    // is why the widths below are measured on the trimmed line.
    const QString shown = lines.join(QString());
    if (ellipsis) {
        QVERIFY(shown.endsWith(kEllipsis));
        // With the ellipsis taken off, the rest must be a beginning of the text: characters may be
        // missing at the end, not in the middle.
        QVERIFY(plain.startsWith(shown.chopped(1)));
    } else {
        QCOMPARE(shown, plain);
    }
    QFont font = label->font();
    // The label's font need not have the size the text was drawn at, so the metrics are made for
    // the size that was read.
    font.setPixelSize(size);
    const QFontMetricsF metrics(font);
    for (const QString& line : lines)
        QVERIFY2(metrics.horizontalAdvance(line.trimmed()) <= label->width(), qPrintable(line));
    // lineSpacing() includes the gap below a line, and the last line needs none. Three lines of
    // height 24 with leading 1 count as 75 but need 74, hence the allowance of one leading.
    QVERIFY(lines.size() * metrics.lineSpacing() <= label->height() + metrics.leading());

    // A cut shows as ink at the edge where the text runs out: the start of right-aligned
    // lines, the end of left-aligned ones, and the top and bottom rows.
    const QImage image = imageOf(label);
    const QRgb surface = qRgb(255, 255, 255);
    QVERIFY(!hasInkInColumn(image, side == "left" ? 0 : image.width() - 1, surface));
    QVERIFY(!hasInkInRow(image, 0, surface));
    QVERIFY(!hasInkInRow(image, image.height() - 1, surface));
}

void DisplayTest::drilledLongWordBreaksInsideTheWord()
{
    // With a single entry in the dictionary, whatever the draw yields, the first question is this
    // word.
    TForm1& w = open(";\r\nдостопримечательность;sight\r\n");
    w.start->Click();
    QCOMPARE(w.Label1->caption(), QString("достопримечательность"));
    // Broken inside the word, wherever this font puts the break: every line fits, and the lines
    // together are the word.
    const QStringList lines = test::linesRead(w.Label1);
    QVERIFY(lines.size() > 1);
    const QFontMetricsF metrics(w.Label1->font());
    for (const QString& line : lines)
        QVERIFY2(metrics.horizontalAdvance(line) <= w.Label1->contentsRect().width(),
                 qPrintable(line));
    QCOMPARE(lines.join(QString()), QString("достопримечательность"));
    QCOMPARE(w.Label1->accessibleName(), QString("достопримечательность"));
}

void DisplayTest::brokenWordKeepsItsAccessKey()
{
    TForm1& w = open();
    w.Label1->setCaption(QString("достопримечательность"));
    // Taken from the same label with the same word, so that only the mark can make the two images
    // differ.
    const QImage plain = imageOf(w.Label1);
    w.Label1->setCaption(QString("достопримечательно&сть"));
    QCOMPARE(w.Label1->accessibleName(), QString("достопримечательность"));
    const QStringList lines = test::linesRead(w.Label1);
    QCOMPARE(lines.join(QString()), QString("достопримечательность"));
    const QImage marked = imageOf(w.Label1);
    QVERIFY(marked != plain); // the underline
    // ... under the line that holds the marked letter only: the lines above it, centred as a
    // block, are drawn as without the mark.
    const qsizetype markedAt = QString("достопримечательно").size();
    int line = 0;
    // lineEnd is the index just past the current line, so a mark at exactly that index belongs to
    // the next line, hence <=. The marked letter has index 18: with lines of 12 and 9 letters, 12
    // moves on, 21 stops, and line is 1.
    qsizetype lineEnd = lines[0].size();
    while (lineEnd <= markedAt)
        lineEnd += lines[++line].size();
    QVERIFY(line > 0); // a break before the mark, so that there are lines above it to compare
    const QFontMetrics metrics(w.Label1->font());
    // The space left over is split evenly above and below the block, which gives the top of the
    // first line. The loop below stops at the top of the marked line.
    const int blockTop = (marked.height() - int(lines.size()) * metrics.lineSpacing()) / 2;
    for (int y = 0; y < blockTop + line * metrics.lineSpacing(); ++y)
        QCOMPARE(marked.copy(0, y, marked.width(), 1), plain.copy(0, y, plain.width(), 1));
}

// Each line fits the area as it is now, at the size it is drawn now: no layout of an earlier
// size or font stays.
void DisplayTest::resizedAreaLaysItsTextOutAgain()
{
    TForm1& w = open();
    w.show(); // a hidden label hears of its new size only when shown
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    AccessLabel* label = w.Label1;
    const QString word = "достопримечательность";
    label->setCaption(word);
    const qsizetype linesAtFirst = test::linesRead(label).size();

    label->resize(label->width() / 2, label->height());
    const QStringList narrow = test::linesRead(label);
    QVERIFY(narrow.size() > linesAtFirst);
    QCOMPARE(narrow.join(QString()), word);
    QFont drawn = label->font();
    drawn.setPixelSize(test::pixelSizeRead(label));
    const QFontMetricsF metrics(drawn);
    for (const QString& line : narrow)
        QVERIFY2(metrics.horizontalAdvance(line) <= label->contentsRect().width(),
                 qPrintable(line));

    // Four times the halved width is twice the original, enough for the word on one line; breaks
    // kept from the narrow layout would show here.
    label->resize(label->width() * 4, label->height());
    QCOMPARE(test::linesRead(label), QStringList{word});

    // The caption is not set again, so the new font has to reach the text already there.
    QFont smaller = label->font();
    smaller.setPixelSize(14);
    label->setFont(smaller);
    QCOMPARE(test::pixelSizeRead(label), 14);
}

void DisplayTest::hugeEntryShowsItsBeginningOnly_data()
{
    QTest::addColumn<bool>("fromTheWordTable");
    QTest::addRow("decoded text") << false;
    QTest::addRow("entry of the word table") << true;
}

void DisplayTest::hugeEntryShowsItsBeginningOnly()
{
    QFETCH(bool, fromTheWordTable);
    QString huge = "Начало ";
    huge += QString(5'000'000, QChar(0x044F)); // 10 MB as UTF-8
    // The text is the right part of the only entry, so it appears as an answer in Label2.
    TForm1& w = fromTheWordTable ? open(";\r\ndog;" + huge.toUtf8() + "\r\n") : open();
    if (fromTheWordTable) {
        w.startClick();  // the question
        w.startClick();  // stopped
        // Called by hand, so the test does not wait for the interval to pass.
        w.Timer1Timer(); // the answer
        QVERIFY(w.Label2->caption().startsWith("Начало"));
    } else {
        w.Label2->setCaption(huge);
        QCOMPARE(w.Label2->caption(), huge); // the entry itself stays whole
    }
    // The 600 characters are the 7 of the opening word and its space plus 593 of the repeated
    // letter. The accessible name is cut in the same way, so a screen reader is not handed five
    // million characters either.
    QCOMPARE(w.Label2->text(), huge.left(600) + kEllipsis);
    QCOMPARE(w.Label2->accessibleName(), huge.left(600) + kEllipsis);
    QCOMPARE(test::pixelSizeRead(w.Label2), 12);
    QVERIFY(test::linesRead(w.Label2).first().startsWith("Начало"));
    QVERIFY(test::linesRead(w.Label2).last().endsWith(kEllipsis));
}

QTEST_MAIN(DisplayTest)
#include "display_test.moc"
