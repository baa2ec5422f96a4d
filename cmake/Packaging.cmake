# SPDX-FileCopyrightText: The Nivordo developers
# SPDX-License-Identifier: MIT

# A Debian package of the installed layout: `cmake --build <folder> --target package`.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME nivordo)
set(CPACK_PACKAGE_VENDOR "The Nivordo developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "learn foreign words with timed flash cards")
set(CPACK_PACKAGE_DESCRIPTION
    "Nivordo shows a random word of a dictionary and, one interval later, its\n\
translation, card after card. Word lists from English to German, French,\n\
Spanish and Russian and menus in eleven languages are included.")
set(CPACK_PACKAGE_VERSION_MAJOR ${PROJECT_VERSION_MAJOR})
set(CPACK_PACKAGE_VERSION_MINOR ${PROJECT_VERSION_MINOR})
set(CPACK_PACKAGE_VERSION_PATCH ${PROJECT_VERSION_PATCH})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Nivordo developers")
set(CPACK_DEBIAN_PACKAGE_SECTION education)
# dpkg-shlibdeps works out the library packages the program needs.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's own buttons and file dialog in the desktop's language.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-translations-l10n)
include(CPack)
