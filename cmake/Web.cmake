# The browser build of the same main.cpp: quindle.js and quindle.wasm beside
# the page web/index.html. ASYNCIFY lets the game's own blocking frame loop run
# as written: each frame hands control back to the browser while it waits.
#
# Made small for the download: the Closure Compiler minifies the JavaScript
# (web/package.json brings it; the web preset points emscripten at it), the
# game and raylib are optimised for size together at link time with
# emscripten's small allocator, and the file system, which the game never
# uses (captures are downloads), is left out.
#
# The stack is 5 MiB, as emscripten gave it before 3.1.27 (Debian 12 has
# 3.1.6): later ones give 64 KiB, too little for the capture worker's encoders
# (the GIF encoder alone keeps two tables of 64 KiB on it), which then ended in
# "memory access out of bounds" and no download.
#
# Captures are encoded in a Web Worker that runs the same quindle.js and
# quindle.wasm without the game's loop (web/capture-worker.js): nothing more to
# download, and the same encoders as on the desktop.

if(NOT EXISTS "$ENV{EM_CLOSURE_COMPILER}")
  message(FATAL_ERROR "the web build needs the Closure Compiler: run `npm ci` in web/ "
                      "(EM_CLOSURE_COMPILER is \"$ENV{EM_CLOSURE_COMPILER}\")")
endif()

target_compile_options(quindle PRIVATE -flto)
target_link_options(quindle PRIVATE
  -flto
  -Oz
  --closure 1
  -sASYNCIFY
  -sASYNCIFY_IGNORE_INDIRECT=1
  -sENVIRONMENT=web,worker
  -sALLOW_MEMORY_GROWTH=1
  -sMALLOC=emmalloc
  -sTOTAL_STACK=5MB
  -sFILESYSTEM=0
  -sDYNAMIC_EXECUTION=0
  "-sINCOMING_MODULE_JS_API=[canvas,print,printErr,noInitialRun,onAbort,onRuntimeInitialized,wasmBinary]"
  -sMIN_WEBGL_VERSION=1
  -sMAX_WEBGL_VERSION=1)

# The page and its scripts: the page and its style without their comments and
# indentation; its own four scripts (keys by their place, fitting the field to
# the window, the touch buttons, then the page's words, which load the game)
# minified together into page.js by the same Closure Compiler, and the capture
# worker's start on its own; the WebAssembly carried in a script too, for
# frames whose origin is opaque.
find_program(QUINDLE_PYTHON python3 REQUIRED)
set(_page_files index.html page.css page.js capture-worker.js quindle-wasm.js)
set(_page_copies "")
foreach(file IN ITEMS index.html page.css)
  add_custom_command(
    OUTPUT "${CMAKE_CURRENT_BINARY_DIR}/${file}"
    COMMAND "${QUINDLE_PYTHON}" "${PROJECT_SOURCE_DIR}/packaging/web/shrink_page.py"
            "${PROJECT_SOURCE_DIR}/web/${file}" "${CMAKE_CURRENT_BINARY_DIR}/${file}"
    DEPENDS "web/${file}" packaging/web/shrink_page.py
    COMMENT "Shrinking ${file}"
    VERBATIM)
  list(APPEND _page_copies "${CMAKE_CURRENT_BINARY_DIR}/${file}")
endforeach()
function(quindle_minify output)
  set(inputs "")
  foreach(source IN LISTS ARGN)
    list(APPEND inputs --js "${PROJECT_SOURCE_DIR}/web/${source}")
  endforeach()
  list(TRANSFORM ARGN PREPEND "web/" OUTPUT_VARIABLE sources)
  add_custom_command(
    OUTPUT "${CMAKE_CURRENT_BINARY_DIR}/${output}"
    COMMAND "$ENV{EM_CLOSURE_COMPILER}" --compilation_level SIMPLE --language_out NO_TRANSPILE
            --rewrite_polyfills=false ${inputs} --js_output_file "${CMAKE_CURRENT_BINARY_DIR}/${output}"
    DEPENDS ${sources}
    COMMENT "Minifying ${output}"
    VERBATIM)
endfunction()
quindle_minify(page.js keys.js fit.js touch.js page.js)
quindle_minify(capture-worker.js capture-worker.js)
list(APPEND _page_copies "${CMAKE_CURRENT_BINARY_DIR}/page.js" "${CMAKE_CURRENT_BINARY_DIR}/capture-worker.js")
add_custom_command(
  OUTPUT "${CMAKE_CURRENT_BINARY_DIR}/quindle-wasm.js"
  COMMAND "${QUINDLE_PYTHON}" "${PROJECT_SOURCE_DIR}/packaging/web/wasm_script.py"
          quindle.wasm quindle-wasm.js
  DEPENDS quindle packaging/web/wasm_script.py
  WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
  COMMENT "Writing quindle.wasm as a script"
  VERBATIM)
list(APPEND _page_copies "${CMAKE_CURRENT_BINARY_DIR}/quindle-wasm.js")

# The game's icon for the tab (the SVG) and for a phone's home screen, beside
# the page.
include(cmake/Icon.cmake)
set(QUINDLE_ICON_DIR "${CMAKE_CURRENT_BINARY_DIR}")
quindle_draw_icons(192)
set(_page_icons "${QUINDLE_ICON_DIR}/quindle.svg" "${QUINDLE_ICON_DIR}/quindle-192.png")

# The zip web game portals take: index.html at its root, all it loads beside it,
# and a README for players and for whoever puts it online.
configure_file(packaging/web/README.txt "${CMAKE_CURRENT_BINARY_DIR}/README.txt" @ONLY)
set(QUINDLE_WEB_ZIP "quindle-${PROJECT_VERSION}-web.zip")
set(_stage "${CMAKE_CURRENT_BINARY_DIR}/web-zip")
add_custom_command(
  OUTPUT "${CMAKE_CURRENT_BINARY_DIR}/${QUINDLE_WEB_ZIP}"
  COMMAND "${CMAKE_COMMAND}" -E rm -rf "${_stage}"
  COMMAND "${CMAKE_COMMAND}" -E make_directory "${_stage}/licenses"
  COMMAND "${CMAKE_COMMAND}" -E copy ${_page_files} quindle.js quindle.wasm README.txt ${_page_icons}
          "${_stage}"
  COMMAND "${CMAKE_COMMAND}" -E copy "${PROJECT_SOURCE_DIR}/packaging/copyright"
          "${_stage}/licenses/COPYRIGHT.txt"
  COMMAND "${CMAKE_COMMAND}" -E copy "${PROJECT_SOURCE_DIR}/LICENSE" "${_stage}/licenses/LICENSE.txt"
  COMMAND "${CMAKE_COMMAND}" -E copy "${QUINDLE_RAYLIB_LICENSES}/raylib/LICENSE"
          "${_stage}/licenses/raylib-LICENSE.txt"
  COMMAND "${QUINDLE_PYTHON}" "${PROJECT_SOURCE_DIR}/packaging/make_zip.py"
          "${QUINDLE_WEB_ZIP}" "${QUINDLE_SOURCE_DATE_EPOCH}" "${_stage}"
  DEPENDS quindle ${_page_copies} ${_page_icons} "${CMAKE_CURRENT_BINARY_DIR}/README.txt"
          "${PROJECT_SOURCE_DIR}/packaging/make_zip.py"
          "${PROJECT_SOURCE_DIR}/packaging/copyright" "${PROJECT_SOURCE_DIR}/LICENSE"
  WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
  COMMENT "Zipping the web build for web game portals: ${QUINDLE_WEB_ZIP}"
  VERBATIM)
add_custom_target(web-zip ALL DEPENDS "${CMAKE_CURRENT_BINARY_DIR}/${QUINDLE_WEB_ZIP}")
