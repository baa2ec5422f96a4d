// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
// The application icon compiled into nivordo_ui, at the resource paths the windows use.
#include "resources/application_icon.h"

#include <QIcon>
#include <QImage>
#include <QTest>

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

    // The icon the program gives its windows: each size it offers is the image of that size.
    void iconOfTheWindow()
    {
        const QIcon icon = nivordo::applicationIcon();
        QCOMPARE(icon.availableSizes(), (QList<QSize>{{16, 16}, {24, 24}, {32, 32}, {48, 48}}));
        for (const QSize& size : icon.availableSizes()) {
            const QImage image(QStringLiteral(":/icons/nivordo-%1.png").arg(size.width()));
            QCOMPARE(icon.pixmap(size).toImage(),
                     image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
        }
    }
};

QTEST_MAIN(IconResourceTest)
#include "icon_resource_test.moc"
