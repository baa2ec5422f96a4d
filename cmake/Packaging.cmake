# SPDX-FileCopyrightText: The Nivordo developers
# SPDX-License-Identifier: MIT

# A Debian package of the installed layout: `cmake --build <folder> --target package`.
# scripts/check-package builds it with Debian's hardening flags and checks it with lintian.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME nivordo)
set(CPACK_PACKAGE_VENDOR "The Nivordo developers")
set(CPACK_PACKAGE_CONTACT "The Nivordo developers <${NIVORDO_EMAIL}>")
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
# The Debian revision: its entry heads dist/debian/changelog.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${NIVORDO_WEB_PAGE}")
set(CPACK_DEBIAN_PACKAGE_SECTION education)
# dpkg-shlibdeps works out the library packages the program links; Qt loads its platform
# plugins at run time, so they are named here, and its own translations of the file dialog
# and the message boxes are welcome.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS qt6-qpa-plugins)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-translations-l10n)

# Debian's own files in the package's documentation folder.
nivordo_gzip(${CMAKE_SOURCE_DIR}/dist/debian/changelog ${CMAKE_BINARY_DIR}/changelog.Debian.gz)
install(FILES ${CMAKE_SOURCE_DIR}/dist/debian/copyright ${CMAKE_BINARY_DIR}/changelog.Debian.gz
        DESTINATION share/doc/nivordo)
install(FILES ${CMAKE_SOURCE_DIR}/dist/debian/lintian-overrides DESTINATION share/lintian/overrides
        RENAME nivordo)
include(CPack)
