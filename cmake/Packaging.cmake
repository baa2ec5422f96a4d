# SPDX-FileCopyrightText: The Nivordo developers
# SPDX-License-Identifier: MIT

# A Debian package of the installed layout without debhelper: `cpack -G DEB` in a Release build
# folder. debian/ holds the source package that dpkg-buildpackage builds; this package takes
# its fields, changelog, copyright and lintian overrides from there, so that both agree.

# Debian's own files in the package's documentation folder, unless debhelper installs them.
option(NIVORDO_DEBIAN_FILES "Install the Debian changelog, copyright and lintian overrides" ON)

# Sets `variable` to the value of `field` in debian/control, its lines joined by newlines
# without their leading blanks.
function(nivordo_control_field field variable)
  file(READ ${CMAKE_SOURCE_DIR}/debian/control control)
  string(REGEX MATCH "\n${field}:[^\n]*(\n[ \t][^\n]*)*" value "\n${control}")
  string(REGEX REPLACE "^\n${field}:[ \t]*" "" value "${value}")
  string(REGEX REPLACE "\n[ \t]+" "\n" value "${value}")
  set(${variable} "${value}" PARENT_SCOPE)
endfunction()

# The same for a list of packages, without the substitution variables such as ${misc:Depends}
# that only debhelper fills in.
function(nivordo_control_packages field variable)
  nivordo_control_field(${field} value)
  string(REGEX REPLACE "\\$\\{[^}]*\\}" "" value "${value}")
  string(REPLACE "," ";" value "${value}")
  list(TRANSFORM value STRIP)
  list(REMOVE_ITEM value "")
  list(JOIN value ", " value)
  set(${variable} "${value}" PARENT_SCOPE)
endfunction()

set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/debian/control)

nivordo_control_field(Maintainer maintainer)
nivordo_control_field(Description description)
string(REPLACE "\n" ";" description "${description}")
list(POP_FRONT description summary)
string(REPLACE ";" "\n" description "${description}")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME nivordo)
set(CPACK_PACKAGE_VENDOR "The Nivordo developers")
set(CPACK_PACKAGE_CONTACT "${maintainer}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${summary}")
set(CPACK_PACKAGE_DESCRIPTION "${description}")
set(CPACK_PACKAGE_VERSION_MAJOR ${PROJECT_VERSION_MAJOR})
set(CPACK_PACKAGE_VERSION_MINOR ${PROJECT_VERSION_MINOR})
set(CPACK_PACKAGE_VERSION_PATCH ${PROJECT_VERSION_PATCH})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${maintainer}")
nivordo_control_field(Homepage CPACK_DEBIAN_PACKAGE_HOMEPAGE)
nivordo_control_field(Section CPACK_DEBIAN_PACKAGE_SECTION)
# dpkg-shlibdeps works out the library packages the program links, as ${shlibs:Depends} does.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
nivordo_control_packages(Depends CPACK_DEBIAN_PACKAGE_DEPENDS)
nivordo_control_packages(Recommends CPACK_DEBIAN_PACKAGE_RECOMMENDS)

if(NIVORDO_DEBIAN_FILES)
  # A native package: its changelog is changelog.gz.
  nivordo_gzip(${CMAKE_SOURCE_DIR}/debian/changelog ${CMAKE_BINARY_DIR}/changelog.gz)
  install(FILES ${CMAKE_SOURCE_DIR}/debian/copyright ${CMAKE_BINARY_DIR}/changelog.gz
          DESTINATION share/doc/nivordo)
  install(FILES ${CMAKE_SOURCE_DIR}/debian/nivordo.lintian-overrides
          DESTINATION share/lintian/overrides RENAME nivordo)
endif()
include(CPack)
