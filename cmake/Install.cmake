# What `cmake --install` puts where, and the .deb that CPack makes of it: the
# game under games/, its desktop entry, AppStream metadata, icons, manual page
# and copyright under share/.

include(GNUInstallDirs)
set(QUINDLE_INSTALL_GAMESDIR "games" CACHE STRING
    "Where, under the install prefix, the game's executable goes")

install(TARGETS quindle RUNTIME DESTINATION "${QUINDLE_INSTALL_GAMESDIR}")
# The builds for older OpenGL where the game looks for them, beside it or, for
# the package, out of the PATH (QUINDLE_OLDER_OPENGL_DIR ../libexec/quindle).
if(QUINDLE_OLDER_OPENGL_GAMES)
  cmake_path(APPEND QUINDLE_INSTALL_GAMESDIR "${QUINDLE_OLDER_OPENGL_DIR}" OUTPUT_VARIABLE _older)
  cmake_path(NORMAL_PATH _older)
  install(TARGETS ${QUINDLE_OLDER_OPENGL_GAMES} RUNTIME DESTINATION "${_older}")
endif()
# The desktop entry is named by the game's AppStream id, as software centres
# expect of the launchable the metadata names.
install(FILES packaging/org.quindle.Quindle.desktop DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")

# The AppStream metadata names a homepage and a screenshot only on a website
# that whoever packages the game says it holds: a software centre fetches the
# picture from there.
set(QUINDLE_WEBSITE "" CACHE STRING "The game's website (https://host/path/), for the AppStream \
metadata: its homepage, with docs/quindle.png at screenshots/quindle.png under it; empty: neither")
set(QUINDLE_METAINFO_WEBSITE "")
if(NOT QUINDLE_WEBSITE STREQUAL "")
  set(_site "${QUINDLE_WEBSITE}")
  if(NOT _site MATCHES "/$")
    string(APPEND _site "/")
  endif()
  # As XML text.
  string(REPLACE "&" "&amp;" _site "${_site}")
  string(REPLACE "<" "&lt;" _site "${_site}")
  string(REPLACE ">" "&gt;" _site "${_site}")
  string(CONCAT QUINDLE_METAINFO_WEBSITE
    "  <url type=\"homepage\">${_site}</url>\n"
    "\n"
    "  <screenshots>\n"
    "    <screenshot type=\"default\">\n"
    "      <caption>The blue square on the pink block, scoring</caption>\n"
    "      <image type=\"source\" width=\"1280\" height=\"720\">${_site}screenshots/quindle.png</image>\n"
    "    </screenshot>\n"
    "  </screenshots>\n")
endif()
set(_metainfo "${CMAKE_CURRENT_BINARY_DIR}/org.quindle.Quindle.metainfo.xml")
configure_file(packaging/org.quindle.Quindle.metainfo.xml.in "${_metainfo}" @ONLY)
install(FILES "${_metainfo}" DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")

# The icon is drawn by the build, from the game's own shapes and colours.
include(cmake/Icon.cmake)
quindle_draw_icons(${QUINDLE_ICON_SIZES})

# Manual page and changelog go compressed, without a timestamp in the gzip header.
set(_man "${CMAKE_CURRENT_BINARY_DIR}/quindle.6.gz")
set(_changelog "${CMAKE_CURRENT_BINARY_DIR}/changelog.gz")
set(_gzip [[gzip -9n -c "$1" > "$2"]])
add_custom_command(
  OUTPUT "${_man}" "${_changelog}"
  COMMAND sh -c "${_gzip}" gzip "${PROJECT_SOURCE_DIR}/packaging/quindle.6" "${_man}"
  COMMAND sh -c "${_gzip}" gzip "${PROJECT_SOURCE_DIR}/packaging/changelog" "${_changelog}"
  DEPENDS packaging/quindle.6 packaging/changelog
  COMMENT "Compressing the manual page and the changelog"
  VERBATIM)
add_custom_target(install_data ALL DEPENDS "${_man}" "${_changelog}")

install(FILES "${QUINDLE_ICON_DIR}/quindle.svg"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps")
foreach(size IN LISTS QUINDLE_ICON_SIZES)
  install(FILES "${QUINDLE_ICON_DIR}/quindle-${size}.png"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps"
          RENAME quindle.png)
endforeach()
install(FILES "${_man}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man6")
install(FILES "${_changelog}" packaging/copyright DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/quindle")

# CPack dates the package's files from SOURCE_DATE_EPOCH in its own
# environment: the one this build was configured with.
set(CPACK_PROJECT_CONFIG_FILE "${CMAKE_CURRENT_BINARY_DIR}/CPackSourceDateEpoch.cmake")
file(WRITE "${CPACK_PROJECT_CONFIG_FILE}"
     "set(ENV{SOURCE_DATE_EPOCH} \"${QUINDLE_SOURCE_DATE_EPOCH}\")\n")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quindle)
set(CPACK_PACKAGE_VENDOR "The Quindle developers")
set(CPACK_PACKAGE_CONTACT "The Quindle developers <developers@quindle.invalid>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Cross-compiled, the package is for the machine built for, not the one building.
if(CMAKE_CROSSCOMPILING AND CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64")
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
endif()
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "steer a blue square onto a pink block")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Quindle is a one-screen game for one player: a blue square is steered with
the W, A, S and D keys in a 1280 by 720 window, and every frame in which it
is drawn on the pink block scores one point. Leaving the field puts the
square back at its start and the score to 0.

The game needs an X11 display with OpenGL: it draws with OpenGL 3.3 core,
or where the machine has no 3.3, with OpenGL 2.1 or 1.1.")
include(CPack)
