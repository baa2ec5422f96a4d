// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#include "lesson/sound_module.h"

#include <QLibrary>
#include <QString>

namespace nivordo {

// Loads the sound module and asks it for its library, or gives null and the loader's message.
SoundModule loadSoundModule(const std::string& programFolder)
{
    using Library = const SoundLibrary* (*)();
    // Its destructor does not unload the module, so the returned pointer outlives it.
    QLibrary module(QString::fromStdString(programFolder + "/" + kSoundModule));
    if (const auto library = reinterpret_cast<Library>(module.resolve("nivordoSoundLibrary")))
        return {library(), {}};
    return {nullptr, module.errorString().toStdString()};
}

} // namespace nivordo
