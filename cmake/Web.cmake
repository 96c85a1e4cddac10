# The browser build of the same main.cpp: quindle.js and quindle.wasm beside
# the page web/index.html. ASYNCIFY lets the game's own blocking frame loop run
# as written: each frame hands control back to the browser while it waits.
#
# Made small for the download: the Closure Compiler minifies the JavaScript
# (web/package.json brings it; the web preset points emscripten at it), the
# game and raylib are optimised for size together at link time with
# emscripten's small allocator, and the file system, which the game never
# uses (captures are downloads), is left out.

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
  -sENVIRONMENT=web
  -sALLOW_MEMORY_GROWTH=1
  -sMALLOC=emmalloc
  -sFILESYSTEM=0
  -sMIN_WEBGL_VERSION=1
  -sMAX_WEBGL_VERSION=1)

configure_file(web/index.html "${CMAKE_CURRENT_BINARY_DIR}/index.html" COPYONLY)
