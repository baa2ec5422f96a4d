// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
//
// The floor for the start-up benchmark: a bare Qt Widgets window with the main window's
// controls (the three menus and their items, two labels, three buttons, a slider, a status
// bar) and nothing else: no files, no icon, no second window.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Nivordo"));

    QMenu* file = window.menuBar()->addMenu(QStringLiteral("&File"));
    file->addAction(QStringLiteral("&Load..."))->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    file->addAction(QStringLiteral("L&anguage..."))
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    file->addSeparator();
    QAction* quit = file->addAction(QStringLiteral("&Quit"));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    QObject::connect(quit, &QAction::triggered, &window, &QWidget::close);
    window.menuBar()->addMenu(QStringLiteral("&Help"))->addAction(QStringLiteral("&About..."));
    QMenu* speech = window.menuBar()->addMenu(QStringLiteral("&Speech"));
    QAction* speak = speech->addAction(QStringLiteral("S&peak"));
    speak->setCheckable(true);
    speak->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    speech->addAction(QStringLiteral("Speech &languages..."));
    speech->addSeparator();
    speech->addAction(QStringLiteral("Save as &audio..."));

    auto* client = new QWidget(&window);
    client->setFixedSize(678, 208);
    window.setCentralWidget(client);
    (new QLabel(QStringLiteral("Welcome"), client))->setGeometry(16, 16, 233, 153);
    (new QLabel(QStringLiteral("Добро пожаловать"), client))->setGeometry(280, 16, 233, 153);
    (new QPushButton(QStringLiteral("Start"), client))->setGeometry(544, 16, 121, 25);
    (new QPushButton(QStringLiteral("Delete"), client))->setGeometry(544, 48, 121, 25);
    auto* slider = new QSlider(Qt::Horizontal, client);
    slider->setGeometry(544, 88, 121, 45);
    slider->setRange(2, 10);
    slider->setValue(6);
    (new QPushButton(QStringLiteral("Reverse"), client))->setGeometry(544, 136, 121, 25);
    auto* status = new QStatusBar(client);
    status->setGeometry(0, 189, 678, 19);

    window.setFixedSize(678, 208 + window.menuBar()->sizeHint().height());
    window.show();
    return app.exec();
}
