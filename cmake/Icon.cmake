# Quindle's icon (packaging/icon.h) drawn by the build into
# ${QUINDLE_ICON_DIR}: quindle.svg, quindle-<size>.png for each size given to
# quindle_draw_icons (QUINDLE_ICON_SIZES are the sizes icon.h lists) and
# quindle.ico holding those; the target quindle_icons makes them. A
# cross-compiling build (Windows, the browser) builds make_icon for the build
# machine with its compiler, as make_icon needs nothing but zlib.
set(QUINDLE_ICON_DIR "${CMAKE_CURRENT_BINARY_DIR}/icons")
# The sizes it is made in, as icon.h lists them.
file(STRINGS packaging/icon.h _sizes REGEX "^constexpr int sizes\\[\\] = {[0-9, ]+};$")
string(REGEX MATCHALL "[0-9]+" QUINDLE_ICON_SIZES "${_sizes}")
if(NOT QUINDLE_ICON_SIZES)
  message(FATAL_ERROR "no icon sizes found in packaging/icon.h")
endif()

function(quindle_draw_icons)
  if(CMAKE_CROSSCOMPILING)
    find_program(QUINDLE_HOST_CXX NAMES c++ g++ REQUIRED)
    set(make_icon "${CMAKE_CURRENT_BINARY_DIR}/host/make_icon")
    add_custom_command(
      OUTPUT "${make_icon}"
      COMMAND "${CMAKE_COMMAND}" -E make_directory "${CMAKE_CURRENT_BINARY_DIR}/host"
      COMMAND "${QUINDLE_HOST_CXX}" -std=c++17 -O2 -o "${make_icon}"
              "${PROJECT_SOURCE_DIR}/packaging/make_icon.cpp" -lz
      DEPENDS packaging/make_icon.cpp packaging/icon.h
      COMMENT "Building make_icon for the build machine"
      VERBATIM)
  else()
    find_package(ZLIB REQUIRED)
    add_executable(make_icon packaging/make_icon.cpp)
    target_compile_options(make_icon PRIVATE ${QUINDLE_WARNINGS})
    target_link_libraries(make_icon PRIVATE ZLIB::ZLIB)
    set(make_icon make_icon)
  endif()
  set(files "${QUINDLE_ICON_DIR}/quindle.svg" "${QUINDLE_ICON_DIR}/quindle.ico")
  foreach(size IN LISTS ARGN)
    list(APPEND files "${QUINDLE_ICON_DIR}/quindle-${size}.png")
  endforeach()
  add_custom_command(
    OUTPUT ${files}
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${QUINDLE_ICON_DIR}"
    COMMAND "${make_icon}" "${QUINDLE_ICON_DIR}" ${ARGN}
    DEPENDS "${make_icon}"
    COMMENT "Drawing the icon"
    VERBATIM)
  add_custom_target(quindle_icons ALL DEPENDS ${files})
endfunction()
