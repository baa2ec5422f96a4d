// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("Nivordo");
    QMainWindow window;
    window.setWindowTitle("Nivordo");
    window.show();
    return app.exec();
}
