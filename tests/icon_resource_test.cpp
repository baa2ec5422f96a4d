// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
// The application icon compiled into nivordo_ui, at the resource paths the windows use.
#include "platform/window/start_preparation.h"
#include "resources/application_icon.h"

#include <QApplication>
#include <QDialog>

#include <QIcon>
#include <QImage>
#include <QTest>
#include <QWidget>

class IconResourceTest : public QObject {
    Q_OBJECT

private slots:
    void eachSize_data()
    {
        QTest::addColumn<int>("size");
        for (const int size : {16, 24, 32, 48})
            QTest::addRow("%d", size) << size;
    }

    void eachSize()
    {
        QFETCH(int, size);
        const QString path = QStringLiteral(":/icons/nivordo-%1.png").arg(size);
        const QImage image(path);
        QVERIFY2(!image.isNull(), qPrintable(path));
        QCOMPARE(image.size(), QSize(size, size));
        QVERIFY(image.hasAlphaChannel());
    }

    // The icon the program gives its windows, made while the window is built: it arrives with
    // the first window to show, which may be a dialog that comes before the main window, and
    // each size it offers is the image of that size. A window only made waits for its show.
    void iconWithTheFirstWindowShown()
    {
        const nivordo::StartPreparation preparation(nivordo::applicationIconImages);
        QWidget mainWindow;
        mainWindow.winId();
        QVERIFY(QApplication::windowIcon().isNull());

        QDialog first;
        first.show();
        const QList<QSize> sizes{{16, 16}, {24, 24}, {32, 32}, {48, 48}};
        QCOMPARE(first.windowIcon().availableSizes(), sizes);
        for (const QSize& size : sizes) {
            const QImage image(QStringLiteral(":/icons/nivordo-%1.png").arg(size.width()));
            QCOMPARE(QApplication::windowIcon().pixmap(size).toImage(),
                     image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
        }
        mainWindow.show();
        QCOMPARE(mainWindow.windowIcon().availableSizes(), sizes);
    }
};

QTEST_MAIN(IconResourceTest)
#include "icon_resource_test.moc"
