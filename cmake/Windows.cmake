# The Windows build (cross-compiled with mingw-w64, cmake/mingw-w64.cmake):
# quindle.exe as a static GUI program with its icon and version information,
# its builds for older OpenGL as DLLs in older-opengl\, and the zip players
# download, which the build makes: quindle-<version>-win64.zip with the game,
# a README for players and the licences.

# The icon, drawn by make_icon on the build machine.
include(cmake/Icon.cmake)
quindle_draw_icons(${QUINDLE_ICON_SIZES})
set(QUINDLE_ICO "${QUINDLE_ICON_DIR}/quindle.ico")

foreach(game IN ITEMS quindle ${QUINDLE_OLDER_OPENGL_GAMES})
  set_target_properties(${game} PROPERTIES WIN32_EXECUTABLE ON)
  # No DLL beside Windows' own: libstdc++, libgcc and winpthread linked in.
  target_link_options(${game} PRIVATE -static)
  # The linker writes SOURCE_DATE_EPOCH as the executable's time stamp, in place
  # of the time it runs.
  set_target_properties(${game} PROPERTIES CXX_LINKER_LAUNCHER
    "${CMAKE_COMMAND};-E;env;SOURCE_DATE_EPOCH=${QUINDLE_SOURCE_DATE_EPOCH}")
  set(QUINDLE_RC_NAME ${game})
  configure_file(packaging/windows/quindle.rc.in "${CMAKE_CURRENT_BINARY_DIR}/${game}.rc" @ONLY)
  target_sources(${game} PRIVATE "${CMAKE_CURRENT_BINARY_DIR}/${game}.rc")
  set_source_files_properties("${CMAKE_CURRENT_BINARY_DIR}/${game}.rc" PROPERTIES
    OBJECT_DEPENDS "${QUINDLE_ICO}")
endforeach()

configure_file(packaging/windows/README.txt "${CMAKE_CURRENT_BINARY_DIR}/README.txt" @ONLY)

install(TARGETS quindle RUNTIME DESTINATION .)
if(QUINDLE_OLDER_OPENGL_GAMES)
  install(TARGETS ${QUINDLE_OLDER_OPENGL_GAMES} RUNTIME DESTINATION "${QUINDLE_OLDER_OPENGL_DIR}"
          ARCHIVE DESTINATION lib EXCLUDE_FROM_ALL)
endif()
install(FILES "${CMAKE_CURRENT_BINARY_DIR}/README.txt" DESTINATION .)
install(FILES LICENSE DESTINATION . RENAME LICENSE.txt)
install(FILES packaging/copyright DESTINATION licenses RENAME COPYRIGHT.txt)
install(FILES "${QUINDLE_RAYLIB_LICENSES}/raylib/LICENSE" DESTINATION licenses
        RENAME raylib-LICENSE.txt)
install(FILES "${QUINDLE_RAYLIB_LICENSES}/glfw/LICENSE.md" DESTINATION licenses
        RENAME glfw-LICENSE.txt)
# The mingw-w64 runtime linked into the executable.
install(FILES /usr/share/doc/mingw-w64-common/copyright DESTINATION licenses
        RENAME mingw-w64-runtime-COPYRIGHT.txt)

# The zip: what `cmake --install` puts in a folder of the zip's name,
# stripped, zipped the same way every time. strip writes the executable's time
# stamp again: SOURCE_DATE_EPOCH too.
find_program(QUINDLE_PYTHON python3 REQUIRED)
set(QUINDLE_WIN64_ZIP "quindle-${PROJECT_VERSION}-win64")
set(_stage "${CMAKE_CURRENT_BINARY_DIR}/win64-zip")
add_custom_command(
  OUTPUT "${CMAKE_CURRENT_BINARY_DIR}/${QUINDLE_WIN64_ZIP}.zip"
  COMMAND "${CMAKE_COMMAND}" -E rm -rf "${_stage}"
  COMMAND "${CMAKE_COMMAND}" -E env "SOURCE_DATE_EPOCH=${QUINDLE_SOURCE_DATE_EPOCH}"
          "${CMAKE_COMMAND}" --install . --prefix "${_stage}/${QUINDLE_WIN64_ZIP}" --strip
  COMMAND "${QUINDLE_PYTHON}" "${PROJECT_SOURCE_DIR}/packaging/make_zip.py"
          "${QUINDLE_WIN64_ZIP}.zip" "${QUINDLE_SOURCE_DATE_EPOCH}" "${_stage}"
  DEPENDS quindle ${QUINDLE_OLDER_OPENGL_GAMES} "${CMAKE_CURRENT_BINARY_DIR}/README.txt" "${PROJECT_SOURCE_DIR}/LICENSE"
          "${PROJECT_SOURCE_DIR}/packaging/copyright" "${PROJECT_SOURCE_DIR}/packaging/make_zip.py"
  WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
  COMMENT "Zipping the game for players: ${QUINDLE_WIN64_ZIP}.zip"
  VERBATIM)
add_custom_target(win64-zip ALL DEPENDS "${CMAKE_CURRENT_BINARY_DIR}/${QUINDLE_WIN64_ZIP}.zip")
