# The web host, built with emscripten (the preset "web", scripts/web.sh): the program in a page
# (site/: the page, its scripts, the program's JavaScript and WebAssembly, the word lists, the
# font) and the same program for Node (node/quillborrow.js: standard input and output, the
# working directory's files), which the checks run beside the native program.

set(QB_WEB_FONT
    /usr/share/fonts/X11/misc/ter-u16b_unicode.pcf.gz
    CACHE
      FILEPATH
      "The bitmap font (X11's format, gzipped) the page's font is made from: 8 x 16, with every code page 437 glyph"
)
set(QB_WEB_FONT_LICENCE /usr/share/doc/xfonts-terminus/copyright
    CACHE FILEPATH "The font's copyright and licence, shipped beside it")

set(site ${CMAKE_BINARY_DIR}/site)
set(node ${CMAKE_BINARY_DIR}/node)

# The page's program runs in a Web Worker (site/worker.js), which sets up its files first.
set_target_properties(quillborrow PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${site})
target_link_options(quillborrow PRIVATE -sENVIRONMENT=worker -sEXIT_RUNTIME=1 -sFORCE_FILESYSTEM=1
                    -sEXPORTED_RUNTIME_METHODS=FS -sALLOW_MEMORY_GROWTH=1)

# The same program under Node, with the real files of its working directory: node/quillborrow.js
# (node_launcher.js) takes the signals and runs the program (node/quillborrow_wasm.js) in a
# worker thread.
add_executable(quillborrow_node generator/main.cpp)
target_link_libraries(quillborrow_node PRIVATE qb_generator qb_platform_web)
project_warnings(quillborrow_node)
set_target_properties(quillborrow_node PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${node} OUTPUT_NAME
                                                                                   quillborrow_wasm)
target_link_options(quillborrow_node PRIVATE -sENVIRONMENT=node -sNODERAWFS=1 -sEXIT_RUNTIME=1
                    -sWASM_ASYNC_COMPILATION=0 -sALLOW_MEMORY_GROWTH=1)
add_custom_command(
  OUTPUT ${node}/quillborrow.js
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/platform/web/node_launcher.js
          ${node}/quillborrow.js DEPENDS ${CMAKE_SOURCE_DIR}/platform/web/node_launcher.js VERBATIM)
add_custom_target(qb_node_launcher ALL DEPENDS ${node}/quillborrow.js quillborrow_node)

# The font, made at build time by a tool of its own run under Node.
add_executable(qb_font_tool platform/web/tools/font_tool.cpp)
target_link_libraries(qb_font_tool PRIVATE qb_platform_web)
project_warnings(qb_font_tool)
target_link_options(qb_font_tool PRIVATE -sENVIRONMENT=node -sNODERAWFS=1 -sEXIT_RUNTIME=1
                    -sWASM_ASYNC_COMPILATION=0)
find_program(QB_NODE node REQUIRED)
add_custom_command(
  OUTPUT ${site}/font/cp437-8x16.bin ${site}/font/LICENSE.txt COMMAND ${CMAKE_COMMAND} -E
                                                                      make_directory ${site}/font
  COMMAND sh -c "gzip -dc '${QB_WEB_FONT}' > '${CMAKE_BINARY_DIR}/font.pcf'"
  COMMAND ${QB_NODE} $<TARGET_FILE:qb_font_tool> ${CMAKE_BINARY_DIR}/font.pcf
          ${site}/font/cp437-8x16.bin COMMAND ${CMAKE_COMMAND} -E copy ${QB_WEB_FONT_LICENCE}
                                              ${site}/font/LICENSE.txt
  DEPENDS qb_font_tool ${QB_WEB_FONT} ${QB_WEB_FONT_LICENCE}
  COMMENT "Making the page's font from ${QB_WEB_FONT}" VERBATIM)

# The page's icons and favicon, made from its font by a tool of its own.
add_executable(qb_icon_tool platform/web/tools/icon_tool.cpp)
target_link_libraries(qb_icon_tool PRIVATE qb_platform_web)
project_warnings(qb_icon_tool)
target_link_options(qb_icon_tool PRIVATE -sENVIRONMENT=node -sNODERAWFS=1 -sEXIT_RUNTIME=1
                    -sWASM_ASYNC_COMPILATION=0)
set(icons ${site}/icons/icon-192.png ${site}/icons/icon-512.png ${site}/favicon.ico)
add_custom_command(
  OUTPUT ${icons} COMMAND ${CMAKE_COMMAND} -E make_directory ${site}/icons
  COMMAND ${QB_NODE} $<TARGET_FILE:qb_icon_tool> ${site}/font/cp437-8x16.bin ${site}
  DEPENDS qb_icon_tool ${site}/font/cp437-8x16.bin COMMENT "Making the page's icons from its font"
  VERBATIM)

# The page's static files and the shipped word lists (the service worker is made below).
file(GLOB page_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/platform/web/site/*)
list(REMOVE_ITEM page_files ${CMAKE_SOURCE_DIR}/platform/web/site/sw.js)
file(GLOB lists CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/kamat/*.dat)
set(copied)
foreach(file IN LISTS page_files lists)
  get_filename_component(name ${file} NAME)
  if(file IN_LIST lists)
    set(target ${site}/kamat/${name})
  else()
    set(target ${site}/${name})
  endif()
  add_custom_command(OUTPUT ${target} COMMAND ${CMAKE_COMMAND} -E copy ${file} ${target}
                     DEPENDS ${file} VERBATIM)
  list(APPEND copied ${target})
endforeach()

# The service worker, versioned by every other file of the site: made after all of them.
add_custom_command(
  OUTPUT ${site}/sw.js
  COMMAND ${CMAKE_COMMAND} -DSITE=${site} -DTEMPLATE=${CMAKE_SOURCE_DIR}/platform/web/site/sw.js
          -DOUTPUT=${site}/sw.js -P ${CMAKE_SOURCE_DIR}/platform/web/service_worker.cmake
  DEPENDS ${copied} ${icons} ${site}/font/cp437-8x16.bin ${site}/font/LICENSE.txt quillborrow
          ${CMAKE_SOURCE_DIR}/platform/web/site/sw.js
          ${CMAKE_SOURCE_DIR}/platform/web/service_worker.cmake
  COMMENT "Making the page's service worker, versioned by its files" VERBATIM)
add_custom_target(qb_site ALL DEPENDS ${copied} ${icons} ${site}/font/cp437-8x16.bin ${site}/sw.js
                                      quillborrow)

# WebKit (JavaScriptCore, in WebKitGTK 2.50) lets an exception escape the nested handlers of
# the error trap as clang 14 optimises them: the trap is compiled without optimisation here.
set_source_files_properties(runtime/error_trap.cpp PROPERTIES COMPILE_OPTIONS -O0)
