# The browser build of the same main.cpp: quindle.js and quindle.wasm beside
# the page web/index.html. ASYNCIFY lets the game's own blocking frame loop run
# as written: each frame hands control back to the browser while it waits.

target_link_options(quindle PRIVATE
  -sASYNCIFY
  -sASYNCIFY_IGNORE_INDIRECT=1
  -sENVIRONMENT=web
  -sALLOW_MEMORY_GROWTH=1
  -sMIN_WEBGL_VERSION=1
  -sMAX_WEBGL_VERSION=1)

configure_file(web/index.html "${CMAKE_CURRENT_BINARY_DIR}/index.html" COPYONLY)
