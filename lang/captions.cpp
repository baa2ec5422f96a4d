// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#include "lang/captions.h"

namespace nivordo {

std::string Language::ReadCaption(const std::string& key) const
{
    if (!LangIni)
        return key;
    std::string caption = LangIni->readString(LangName, key, std::string());
    return caption.empty() ? key : caption;
}

} // namespace nivordo
