# SPDX-FileCopyrightText: The Nivordo developers
# SPDX-License-Identifier: MIT

# The language files and word lists, beside the executable in the build folder and, through
# links, in the installed copy. The program finds its "langs" folder through the executable's
# own folder.

file(GLOB NIVORDO_LANG_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/langs/*)
file(GLOB NIVORDO_DICTIONARY_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/dictionaries/*.txt)

# configure_file makes a changed language file re-run the configuration, which copies it again.
foreach(file IN LISTS NIVORDO_LANG_FILES)
  file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${file})
  configure_file(${file} ${CMAKE_BINARY_DIR}/${relative} COPYONLY)
endforeach()
# A word list only when the build folder has none of that name: Delete writes the copy beside
# the program, and the next configuration (every `make run`) must not put the words back.
foreach(file IN LISTS NIVORDO_DICTIONARY_FILES)
  file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${file})
  if(NOT EXISTS ${CMAKE_BINARY_DIR}/${relative})
    file(COPY ${file} DESTINATION ${CMAKE_BINARY_DIR}/dictionaries)
  endif()
endforeach()

# Installed layout: <prefix>/lib/nivordo holds the program, <prefix>/share/nivordo its languages
# and word lists, with links to them beside the program where it looks for them, and
# <prefix>/bin/nivordo links to the program. Literal "lib", "share" and "bin" keep the links'
# relative targets right whatever the platform's library folder is called; the program also
# knows an installed copy by its folder "<prefix>/lib/nivordo" (app/settings_file.cpp).
install(TARGETS nivordo RUNTIME DESTINATION lib/nivordo)
# A stripped install (`cmake --install --strip`) runs plain strip, which keeps the
# compiler's version notes in .comment; Debian's dh_strip removes them, and so does this.
install(CODE "if(CMAKE_INSTALL_DO_STRIP)
  execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
                          \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/lib/nivordo/nivordo\"
                  COMMAND_ERROR_IS_FATAL ANY)
endif()")
install(FILES ${NIVORDO_LANG_FILES} DESTINATION share/nivordo/langs)
install(FILES ${NIVORDO_DICTIONARY_FILES} DESTINATION share/nivordo/dictionaries)

# Installs a relative symbolic link `destination` (under the prefix) that points to `target`.
function(nivordo_install_link target destination)
  set(link ${CMAKE_BINARY_DIR}/links/${destination})
  get_filename_component(folder ${destination} DIRECTORY)
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/links/${folder})
  file(CREATE_LINK ${target} ${link} SYMBOLIC)
  install(FILES ${link} DESTINATION ${folder})
endfunction()

nivordo_install_link(../lib/nivordo/nivordo bin/nivordo)
nivordo_install_link(../../share/nivordo/langs lib/nivordo/langs)
nivordo_install_link(../../share/nivordo/dictionaries lib/nivordo/dictionaries)

# Compresses `source` into `output` as Debian wants a manual page or changelog: at most, and
# without a time stamp, so that the same sources give the same package.
function(nivordo_gzip source output)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  execute_process(COMMAND gzip -9n INPUT_FILE ${source} OUTPUT_FILE ${output}
                  COMMAND_ERROR_IS_FATAL ANY)
endfunction()

nivordo_gzip(${CMAKE_SOURCE_DIR}/dist/nivordo.1 ${CMAKE_BINARY_DIR}/nivordo.1.gz)
install(FILES ${CMAKE_BINARY_DIR}/nivordo.1.gz DESTINATION share/man/man1)
# The installed README: its pictures go, and its links into the source tree keep their text
# (the documents they name are installed beside it, compressed as Debian wants, which a link
# would miss); web links and links to its own sections stay.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/README.md)
file(READ ${CMAKE_SOURCE_DIR}/README.md readme)
string(REGEX REPLACE "!\\[[^]]*\\]\\([^)]*\\)\n*" "" readme "${readme}")
string(REGEX REPLACE " *\\(\\[screenshot\\]\\([^):]*\\)\\)" "" readme "${readme}")
string(REGEX REPLACE "\\[([^]]*)\\]\\(([^)#:][^):]*)\\)" "\\1" readme "${readme}")
file(WRITE ${CMAKE_BINARY_DIR}/installed/README.md "${readme}")
install(FILES ${CMAKE_BINARY_DIR}/installed/README.md DESTINATION share/doc/nivordo)
# The documents the README names, and those they name in turn, in the same layout.
file(GLOB NIVORDO_DOCS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/*.md)
install(FILES ${CMAKE_SOURCE_DIR}/ARCHITECTURE.md DESTINATION share/doc/nivordo)
install(FILES ${NIVORDO_DOCS} DESTINATION share/doc/nivordo/docs)

install(FILES ${CMAKE_SOURCE_DIR}/dist/${NIVORDO_APP_ID}.desktop DESTINATION share/applications)
install(FILES ${CMAKE_SOURCE_DIR}/dist/${NIVORDO_APP_ID}.metainfo.xml DESTINATION share/metainfo)
foreach(size 16 24 32 48 64 128 256)
  install(FILES ${CMAKE_SOURCE_DIR}/resources/icons/nivordo-${size}.png
          DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME ${NIVORDO_APP_ID}.png)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/resources/icons/nivordo.svg
        DESTINATION share/icons/hicolor/scalable/apps RENAME ${NIVORDO_APP_ID}.svg)
