# Provides the target `raylib`: raylib 5.0, linked statically.
#
# Always the pinned 5.0 source tree, downloaded with cargo (deps/raylib) and
# checked against its lock file (or its .crate as a cargo elsewhere fetched it,
# QUINDLE_RAYLIB_CRATE, checked against the lock here), with Quindle's own sources for raylib
# (deps/raylib/additions) copied into its src/ and its files patched with
# deps/raylib/patches, built once and kept in QUINDLE_RAYLIB_CACHE, so later
# builds, in this or any other build folder, neither download nor rebuild it.
# The game relies on those sources and patches, so an installed raylib is never
# used.

if(DEFINED ENV{XDG_CACHE_HOME} AND NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
  set(_quindle_cache_default "$ENV{XDG_CACHE_HOME}/quindle")
else()
  set(_quindle_cache_default "$ENV{HOME}/.cache/quindle")
endif()
set(QUINDLE_RAYLIB_CACHE "${_quindle_cache_default}" CACHE PATH
    "Where the downloaded, patched and built raylib is kept between builds")
set(QUINDLE_RAYLIB_CRATE "" CACHE FILEPATH
    "raylib-sys-5.0.2.crate as cargo fetched it elsewhere, to build from without a cargo here")

set(_raylib_dir "${PROJECT_SOURCE_DIR}/deps/raylib")
file(GLOB QUINDLE_RAYLIB_PATCHES "${_raylib_dir}/patches/*.patch")
list(SORT QUINDLE_RAYLIB_PATCHES)
file(GLOB QUINDLE_RAYLIB_ADDITIONS "${_raylib_dir}/additions/*")
list(SORT QUINDLE_RAYLIB_ADDITIONS)
# An edited addition or patch makes the next build configure again, and so
# build the raylib it asks for.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${QUINDLE_RAYLIB_PATCHES} ${QUINDLE_RAYLIB_ADDITIONS})

if(EMSCRIPTEN)
  # The browser build: raylib's web platform, OpenGL ES 2 on WebGL 1, GLFW
  # from emscripten; compiled for size, as LLVM bitcode for link-time
  # optimisation with the game.
  set(_raylib_options
      -DCMAKE_BUILD_TYPE=MinSizeRel
      -DCMAKE_C_FLAGS=-flto
      -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE}
      -DBUILD_SHARED_LIBS=OFF
      -DBUILD_EXAMPLES=OFF
      -DPLATFORM=Web)
elseif(WIN32)
  # Windows, cross-compiled with mingw-w64: GLFW's Win32 backend.
  set(_raylib_options
      -DCMAKE_BUILD_TYPE=Release
      -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE}
      -DBUILD_SHARED_LIBS=OFF
      -DBUILD_EXAMPLES=OFF
      -DPLATFORM=Desktop
      -DUSE_EXTERNAL_GLFW=OFF)
else()
  set(_raylib_options
      -DCMAKE_BUILD_TYPE=Release
      -DCMAKE_C_COMPILER=${CMAKE_C_COMPILER}
      -DCMAKE_POSITION_INDEPENDENT_CODE=ON
      -DBUILD_SHARED_LIBS=OFF
      -DBUILD_EXAMPLES=OFF
      -DPLATFORM=Desktop
      -DUSE_EXTERNAL_GLFW=OFF
      -DUSE_WAYLAND=OFF)
  if(QUINDLE_TSAN)
    list(APPEND _raylib_options "-DCMAKE_C_FLAGS=-fsanitize=thread -g")
  endif()
  # Cross-compiling (cmake/aarch64-linux-gnu.cmake): raylib for the same machine.
  if(CMAKE_TOOLCHAIN_FILE)
    list(APPEND _raylib_options "-DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE}")
  endif()
endif()

function(_quindle_run what log)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE _result OUTPUT_FILE "${log}" ERROR_FILE "${log}.err")
  if(NOT _result EQUAL 0)
    file(READ "${log}" _out)
    file(READ "${log}.err" _err)
    message(FATAL_ERROR "raylib: ${what} failed (${_result}):\n${_out}\n${_err}")
  endif()
endfunction()

# The oldest cargo that will do (it names it as its rust-version).
file(STRINGS "${_raylib_dir}/Cargo.toml" _cargo_least REGEX "^rust-version = ")
string(REGEX MATCH "[0-9.]+" _quindle_cargo_least "${_cargo_least}")

# "1.85.0" from `cargo --version`, or "" from what is no cargo.
function(_quindle_cargo_version cargo out)
  execute_process(COMMAND "${cargo}" --version OUTPUT_VARIABLE text ERROR_QUIET)
  string(REGEX MATCH "[0-9]+\\.[0-9]+(\\.[0-9]+)?" version "${text}")
  set(${out} "${version}" PARENT_SCOPE)
endfunction()

function(_quindle_new_enough_cargo valid cargo)
  _quindle_cargo_version("${cargo}" version)
  if(version STREQUAL "" OR version VERSION_LESS "${_quindle_cargo_least}")
    set(${valid} FALSE PARENT_SCOPE)
  endif()
endfunction()

# The cargo to download with: the first one new enough on the PATH, or else in
# ~/.cargo/bin (where rustup puts it), and nowhere else, so that the PATH
# decides as it does for the set-up scripts; looked for anew at every
# configure, so that one installed since a failure is the one used.
function(_quindle_find_cargo out)
  string(CONCAT advice "cargo ${_quindle_cargo_least} or newer downloads raylib's pinned "
         "source: scripts/install-deps.sh installs it on Debian (Debian 12: cargo-web, Debian "
         "13: cargo), and anywhere Rust from rustup will do.")
  set(places PATHS ENV PATH "$ENV{HOME}/.cargo/bin" NO_DEFAULT_PATH NO_CACHE)
  find_program(cargo NAMES cargo ${places} VALIDATOR _quindle_new_enough_cargo)
  if(NOT cargo)
    find_program(found NAMES cargo ${places})
    if(found)
      _quindle_cargo_version("${found}" version)
      message(FATAL_ERROR "raylib: the cargo found, ${found}, is version ${version}, older "
                          "than ${_quindle_cargo_least}. ${advice}")
    endif()
    message(FATAL_ERROR "raylib: no cargo on the PATH or in $ENV{HOME}/.cargo/bin. ${advice}")
  endif()
  set(${out} "${cargo}" PARENT_SCOPE)
endfunction()

# The folder of the raylib-sys 5.0.2 crate's files: unpacked from
# QUINDLE_RAYLIB_CRATE, a .crate file fetched elsewhere, once its SHA-256 is the
# one Cargo.lock pins (a build system without a cargo of its own), or else
# downloaded with cargo, which checks it against the lock itself.
function(_quindle_raylib_crate work out)
  set(manifest "${_raylib_dir}/Cargo.toml")
  if(QUINDLE_RAYLIB_CRATE)
    file(READ "${_raylib_dir}/Cargo.lock" lock)
    string(REGEX MATCH "name = \"raylib-sys\"\nversion = \"5\\.0\\.2\"\n[^[]*checksum = \"([0-9a-f]+)\""
           ignored "${lock}")
    set(pinned "${CMAKE_MATCH_1}")
    if(NOT EXISTS "${QUINDLE_RAYLIB_CRATE}")
      message(FATAL_ERROR "raylib: QUINDLE_RAYLIB_CRATE names ${QUINDLE_RAYLIB_CRATE}, which is not there")
    endif()
    file(SHA256 "${QUINDLE_RAYLIB_CRATE}" hash)
    if(pinned STREQUAL "" OR NOT hash STREQUAL pinned)
      message(FATAL_ERROR "raylib: ${QUINDLE_RAYLIB_CRATE} has the SHA-256 ${hash}, not the "
                          "${pinned} that deps/raylib/Cargo.lock pins for raylib-sys 5.0.2")
    endif()
    message(STATUS "raylib: unpacking its pinned source from ${QUINDLE_RAYLIB_CRATE}")
    file(ARCHIVE_EXTRACT INPUT "${QUINDLE_RAYLIB_CRATE}" DESTINATION "${work}/crate")
    set(${out} "${work}/crate/raylib-sys-5.0.2" PARENT_SCOPE)
    return()
  endif()

  _quindle_find_cargo(cargo)
  _quindle_cargo_version("${cargo}" version)
  message(STATUS "raylib: downloading its pinned source, raylib-sys 5.0.2 (2.4 MB), with "
                 "cargo ${version}, ${cargo}")
  execute_process(COMMAND "${cargo}" fetch --locked --manifest-path "${manifest}"
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "raylib: downloading with cargo ${version} (${cargo}) failed (${result}):\n"
                        "${output}\ncargo reaches the crates' registry over HTTPS: it needs the "
                        "network and the system's certificate authorities (Debian: ca-certificates).")
  endif()
  execute_process(
    COMMAND "${cargo}" metadata --locked --offline --format-version 1
            --manifest-path "${manifest}"
    OUTPUT_VARIABLE metadata RESULT_VARIABLE result ERROR_VARIABLE error)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "raylib: cargo metadata failed:\n${error}")
  endif()
  string(JSON count LENGTH "${metadata}" packages)
  math(EXPR last "${count} - 1")
  set(crate "")
  foreach(i RANGE ${last})
    string(JSON name GET "${metadata}" packages ${i} name)
    string(JSON version GET "${metadata}" packages ${i} version)
    if(name STREQUAL "raylib-sys" AND version STREQUAL "5.0.2")
      string(JSON crate GET "${metadata}" packages ${i} manifest_path)
      get_filename_component(crate "${crate}" DIRECTORY)
    endif()
  endforeach()
  set(${out} "${crate}" PARENT_SCOPE)
endfunction()

# Downloads the pinned tree into `work`/src, checks it is raylib 5.0, copies
# `additions` into its src/ and applies `patches` to it.
function(_quindle_raylib_source work patches additions)
  _quindle_raylib_crate("${work}" crate)
  set(header "${crate}/raylib/src/raylib.h")
  if(crate STREQUAL "" OR NOT EXISTS "${header}")
    message(FATAL_ERROR "raylib: the raylib-sys 5.0.2 crate came without its raylib/ folder")
  endif()
  file(STRINGS "${header}" version_line REGEX "^#define RAYLIB_VERSION +\"5\\.0\"")
  if(NOT version_line)
    message(FATAL_ERROR "raylib: ${header} is not raylib 5.0 (no RAYLIB_VERSION \"5.0\")")
  endif()
  foreach(needed CMakeLists.txt README.md LICENSE src/rcore.c)
    if(NOT EXISTS "${crate}/raylib/${needed}")
      message(FATAL_ERROR "raylib: the crate's raylib/ folder lacks ${needed}")
    endif()
  endforeach()

  file(COPY "${crate}/raylib/" DESTINATION "${work}/src")
  foreach(addition IN LISTS additions)
    get_filename_component(name "${addition}" NAME)
    if(EXISTS "${work}/src/src/${name}")
      message(FATAL_ERROR "raylib: ${name} of deps/raylib/additions is already raylib's own")
    endif()
    file(COPY "${addition}" DESTINATION "${work}/src/src")
  endforeach()
  find_program(QUINDLE_PATCH patch REQUIRED)
  foreach(patch IN LISTS patches)
    get_filename_component(name "${patch}" NAME)
    message(STATUS "raylib: applying ${name}")
    _quindle_run("applying ${name}" "${work}/patch.log"
                 "${QUINDLE_PATCH}" -p1 --forward --batch -d "${work}/src" -i "${patch}")
  endforeach()
endfunction()

# Defines the imported static library `target`: the pinned raylib 5.0 with
# `additions` copied in and `patches` applied, built with this build's
# options and drawing with `opengl` (raylib's OPENGL_VERSION; on the desktop
# only), taken from the cache or built into it once.
function(quindle_add_raylib target opengl patches additions)
  set(options ${_raylib_options})
  if(NOT EMSCRIPTEN)
    list(APPEND options "-DOPENGL_VERSION=${opengl}")
  endif()
  # The cache entry changes whenever the pin, an addition, a patch, a build
  # option or what an entry holds (the "layout") does.
  set(key "layout 4;${options}")
  foreach(file IN LISTS additions patches ITEMS "${_raylib_dir}/Cargo.lock")
    get_filename_component(name "${file}" NAME)
    file(SHA256 "${file}" hash)
    string(APPEND key ";${name} ${hash}")
  endforeach()
  string(SHA256 key "${key}")
  string(SUBSTRING "${key}" 0 16 key)
  set(prefix "${QUINDLE_RAYLIB_CACHE}/raylib-5.0-${key}")
  set(library "${prefix}/lib/libraylib.a")

  if(NOT EXISTS "${library}")
    file(MAKE_DIRECTORY "${QUINDLE_RAYLIB_CACHE}")
    file(LOCK "${prefix}.lock" GUARD FILE TIMEOUT 1800)
    if(NOT EXISTS "${library}")
      set(work "${prefix}.work")
      file(REMOVE_RECURSE "${work}")
      file(MAKE_DIRECTORY "${work}")
      _quindle_raylib_source("${work}" "${patches}" "${additions}")
      message(STATUS "raylib: later builds take it from ${prefix}")
      message(STATUS "raylib: building raylib 5.0, once: about a minute")
      _quindle_run("configuring raylib" "${work}/configure.log"
                   "${CMAKE_COMMAND}" -S "${work}/src" -B "${work}/build" -G "${CMAKE_GENERATOR}"
                   ${options} "-DCMAKE_INSTALL_PREFIX=${work}/install")
      _quindle_run("building raylib" "${work}/build.log" "${CMAKE_COMMAND}" --build "${work}/build")
      _quindle_run("installing raylib" "${work}/install.log"
                   "${CMAKE_COMMAND}" --install "${work}/build")
      # The GIF encoder's header, for the benchmark that measures it
      file(COPY "${work}/src/src/external/msf_gif.h" DESTINATION "${work}/install/include/external")
      # The licences of raylib and of the GLFW it carries, for what ships it.
      file(COPY "${work}/src/LICENSE" DESTINATION "${work}/install/share/licenses/raylib")
      file(COPY "${work}/src/src/external/glfw/LICENSE.md"
           DESTINATION "${work}/install/share/licenses/glfw")
      # Only a complete build becomes the cache entry.
      file(RENAME "${work}/install" "${prefix}")
      file(REMOVE_RECURSE "${work}")
    endif()
    file(LOCK "${prefix}.lock" RELEASE)
  endif()
  message(STATUS "raylib: ${target} is the raylib 5.0 in ${prefix}")

  add_library(${target} STATIC IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES
    IMPORTED_LOCATION "${library}"
    INTERFACE_INCLUDE_DIRECTORIES "${prefix}/include")
  set(QUINDLE_RAYLIB_LICENSES "${prefix}/share/licenses" PARENT_SCOPE)
  if(EMSCRIPTEN)
    target_link_options(${target} INTERFACE "-sUSE_GLFW=3")
    return()
  endif()
  if(WIN32)
    target_link_libraries(${target} INTERFACE opengl32 gdi32 winmm pthread)
    return()
  endif()
  # GLFW opens libGL and libX11 itself at run time; linking them even though no
  # symbol is taken from them directly records them as what the executable
  # needs, so that package tools see the real dependencies.
  target_link_libraries(${target} INTERFACE
    "-Wl,--push-state,--no-as-needed" OpenGL::GL X11::X11 "-Wl,--pop-state"
    Threads::Threads m dl rt)
endfunction()

if(NOT EMSCRIPTEN AND NOT WIN32)
  # GLFW loads the classic libGL.so.1; link that one, not the GLVND parts.
  set(OpenGL_GL_PREFERENCE LEGACY)
  find_package(OpenGL REQUIRED)
  find_package(X11 REQUIRED)
  find_package(Threads REQUIRED)
endif()

# raylib draws with OpenGL 3.3 core; on the desktop it is also built for the
# older OpenGL of the game's builds for machines without 3.3 (QUINDLE_OLDER_OPENGL).
quindle_add_raylib(raylib 3.3 "${QUINDLE_RAYLIB_PATCHES}" "${QUINDLE_RAYLIB_ADDITIONS}")
if(QUINDLE_OLDER_OPENGL AND NOT EMSCRIPTEN)
  quindle_add_raylib(raylib_gl21 2.1 "${QUINDLE_RAYLIB_PATCHES}" "${QUINDLE_RAYLIB_ADDITIONS}")
  quindle_add_raylib(raylib_gl11 1.1 "${QUINDLE_RAYLIB_PATCHES}" "${QUINDLE_RAYLIB_ADDITIONS}")
endif()
