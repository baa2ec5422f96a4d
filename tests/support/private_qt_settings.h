// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#pragma once

#include "tests/support/scoped_environment.h"

#include <QFile>
#include <QSettings>
#include <QString>
#include <QTemporaryDir>

namespace nivordo::test {

/// Qt's shared settings, where the real file dialog keeps the folders it visited, in a folder of
/// this run's own while it lives: never the user's, nor those of a test that runs beside it (Qt's
/// own test mode gives every test the same folder). Made before anything reads those settings.
class PrivateQtSettings {
public:
    PrivateQtSettings()
        : config_("XDG_CONFIG_HOME", QFile::encodeName(folder_.path()).toStdString())
    {}

    /// Whether Qt's shared settings are really kept here.
    bool inUse() const
    {
        return QSettings(QSettings::UserScope, "QtProject").fileName().startsWith(folder_.path());
    }

private:
    QTemporaryDir folder_;
    ScopedEnvironment config_;
};

} // namespace nivordo::test
