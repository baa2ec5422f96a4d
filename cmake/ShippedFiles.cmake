# SPDX-FileCopyrightText: The Nivordo developers
# SPDX-License-Identifier: MIT

# The language files and word lists, beside the executable in the build folder and in the
# installed copy. The program finds its "langs" folder through the executable's own folder.

set(NIVORDO_APP_ID io.github.nivordo.Nivordo)

file(GLOB NIVORDO_LANG_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/langs/*)
file(GLOB NIVORDO_DICTIONARY_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/dictionaries/*.txt)

# configure_file makes a changed file re-run the configuration, which copies it again.
foreach(file IN LISTS NIVORDO_LANG_FILES NIVORDO_DICTIONARY_FILES)
  file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${file})
  configure_file(${file} ${CMAKE_BINARY_DIR}/${relative} COPYONLY)
endforeach()

# Installed layout: <prefix>/lib/nivordo holds the program with its data, as in the build
# folder, and <prefix>/bin/nivordo links to it. Literal "lib" and "bin" keep the link's
# relative target right whatever the platform's library folder is called.
install(TARGETS nivordo RUNTIME DESTINATION lib/nivordo)
install(FILES ${NIVORDO_LANG_FILES} DESTINATION lib/nivordo/langs)
install(FILES ${NIVORDO_DICTIONARY_FILES} DESTINATION lib/nivordo/dictionaries)

file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/link)
file(CREATE_LINK ../lib/nivordo/nivordo ${CMAKE_BINARY_DIR}/link/nivordo SYMBOLIC)
install(FILES ${CMAKE_BINARY_DIR}/link/nivordo DESTINATION bin)

install(FILES ${CMAKE_SOURCE_DIR}/dist/${NIVORDO_APP_ID}.desktop DESTINATION share/applications)
install(FILES ${CMAKE_SOURCE_DIR}/dist/${NIVORDO_APP_ID}.metainfo.xml DESTINATION share/metainfo)
foreach(size 16 24 32 48 64 128 256)
  install(FILES ${CMAKE_SOURCE_DIR}/resources/icons/nivordo-${size}.png
          DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME ${NIVORDO_APP_ID}.png)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/resources/icons/nivordo.svg
        DESTINATION share/icons/hicolor/scalable/apps RENAME ${NIVORDO_APP_ID}.svg)
