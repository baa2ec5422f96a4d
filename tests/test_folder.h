// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <string>

namespace nivordo::test {

/// A temporary folder with real files, standing in for the executable's folder.
class TestFolder {
public:
    std::string path(const QString& name = QString()) const
    {
        return (name.isEmpty() ? dir_.path() : dir_.filePath(name)).toStdString();
    }

    std::string write(const QString& name, const QByteArray& bytes) const
    {
        const QString file = dir_.filePath(name);
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(file));
        return file.toStdString();
    }

    /// What a previous run leaves: `dictionary` as words.txt, the language file
    /// langs/<lang>, and the settings file naming both.
    void remember(const QByteArray& dictionary, const QByteArray& lang,
                  const QByteArray& langText) const
    {
        const std::string words = write("words.txt", dictionary);
        write("langs/" + lang, langText);
        write("nivordo.ini", QByteArray::fromStdString(words) + "\r\n" + lang + "\r\n");
    }

    QByteArray read(const QString& name) const
    {
        QFile in(dir_.filePath(name));
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("<missing>");
    }

private:
    QTemporaryDir dir_;
};

} // namespace nivordo::test
