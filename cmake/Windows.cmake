# The Windows build (cross-compiled with mingw-w64, cmake/mingw-w64.cmake):
# quindle.exe as a static GUI program with its icon and version information,
# and the zip players download: quindle-<version>-win64.zip with the game, a
# README for players and the licences.

set_target_properties(quindle PROPERTIES WIN32_EXECUTABLE ON)
# No DLL beside Windows' own: libstdc++, libgcc and winpthread linked in.
target_link_options(quindle PRIVATE -static)

# The icon, drawn by make_icon on the build machine (it needs only zlib).
find_program(QUINDLE_HOST_CXX NAMES c++ g++ REQUIRED)
set(_host_make_icon "${CMAKE_CURRENT_BINARY_DIR}/host/make_icon")
set(_icon_dir "${CMAKE_CURRENT_BINARY_DIR}/icons")
set(QUINDLE_ICO "${_icon_dir}/quindle.ico")
add_custom_command(
  OUTPUT "${_host_make_icon}"
  COMMAND "${CMAKE_COMMAND}" -E make_directory "${CMAKE_CURRENT_BINARY_DIR}/host"
  COMMAND "${QUINDLE_HOST_CXX}" -std=c++17 -O2 -o "${_host_make_icon}"
          "${PROJECT_SOURCE_DIR}/packaging/make_icon.cpp" -lz
  DEPENDS packaging/make_icon.cpp
  COMMENT "Building make_icon for the build machine"
  VERBATIM)
add_custom_command(
  OUTPUT "${QUINDLE_ICO}"
  COMMAND "${CMAKE_COMMAND}" -E make_directory "${_icon_dir}"
  COMMAND "${_host_make_icon}" "${_icon_dir}" 16 32 48 64 128 256
  DEPENDS "${_host_make_icon}"
  COMMENT "Drawing the icon"
  VERBATIM)

configure_file(packaging/windows/quindle.rc.in "${CMAKE_CURRENT_BINARY_DIR}/quindle.rc" @ONLY)
target_sources(quindle PRIVATE "${CMAKE_CURRENT_BINARY_DIR}/quindle.rc")
set_source_files_properties("${CMAKE_CURRENT_BINARY_DIR}/quindle.rc" PROPERTIES
  OBJECT_DEPENDS "${QUINDLE_ICO}")

configure_file(packaging/windows/README.txt "${CMAKE_CURRENT_BINARY_DIR}/README.txt" @ONLY)

install(TARGETS quindle RUNTIME DESTINATION .)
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

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME quindle)
set(CPACK_PACKAGE_VENDOR "The Quindle developers")
set(CPACK_PACKAGE_FILE_NAME "quindle-${PROJECT_VERSION}-win64")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
