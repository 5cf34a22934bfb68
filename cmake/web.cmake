# The browser build, configured by scripts/web.sh with emcmake. One program serves the page (WebGL2,
# touch, the store on IndexedDB) and node (headless replays): the same wasm either way.
# Sources of the desktop's window and its threaded HTTP client stay out; the browser's own are in
# engine/platform/web/.
set(STROKEFALL_OTHER_PLATFORM "/platform/sdl2/|/net/threaded_http_client")
set(STROKEFALL_PLATFORM_LIBS "")

# A throw must unwind, not abort; every object file and the link agree on the scheme.
add_compile_options(-fwasm-exceptions)
add_link_options(-fwasm-exceptions)
# Coroutines come from <experimental/coroutine> in this toolchain (engine/core/coroutine.h), which
# clang 14 flags as going away in a later release.
add_compile_options(-Wno-deprecated-experimental-coroutine)

set(STROKEFALL_WEB_DIR ${CMAKE_SOURCE_DIR}/engine/platform/web)

# Links TARGET as the page's program: strokefall.js + .wasm + .data (content and fonts), and puts
# index.html beside it.
function(strokefall_web_page target)
  file(GLOB_RECURSE content_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/content/*)
  set(font_dir /usr/share/fonts/truetype/dejavu)
  foreach(f DejaVuSans.ttf DejaVuSans-Bold.ttf)
    if(NOT EXISTS ${font_dir}/${f})
      message(FATAL_ERROR "${font_dir}/${f} is missing (Debian package fonts-dejavu-core)")
    endif()
  endforeach()
  target_link_options(${target} PRIVATE
    -sENVIRONMENT=web,node
    -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB
    -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
    -sEXIT_RUNTIME=1 -sFORCE_FILESYSTEM=1 -lidbfs.js -lnodefs.js
    -sEXPORTED_RUNTIME_METHODS=[FS]
    # What SDL's audio calls from its JavaScript (see sdl_audio.js).
    "SHELL:--js-library ${STROKEFALL_WEB_DIR}/sdl_audio.js"
    -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=[strokefall_sdl_audio]
    "SHELL:--extern-pre-js ${STROKEFALL_WEB_DIR}/node_pre.js"
    "SHELL:--pre-js ${STROKEFALL_WEB_DIR}/pre.js"
    "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/content@/content"
    "SHELL:--preload-file ${font_dir}/DejaVuSans.ttf@/content/fonts/DejaVuSans.ttf"
    "SHELL:--preload-file ${font_dir}/DejaVuSans-Bold.ttf@/content/fonts/DejaVuSans-Bold.ttf")
  # The Japanese face (the consent dialog may show the service's text in Japanese), cut down by
  # Debian's python3 with its fonttools.
  set(jp_font /usr/share/fonts/truetype/vlgothic/VL-PGothic-Regular.ttf)
  if(NOT EXISTS ${jp_font})
    message(FATAL_ERROR "${jp_font} is missing (Debian package fonts-vlgothic)")
  endif()
  set(jp_subset ${CMAKE_BINARY_DIR}/fonts/VL-PGothic-Regular.ttf)
  add_custom_command(OUTPUT ${jp_subset}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/fonts
    COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/cmake/japanese_font_subset.py ${jp_font} ${jp_subset}
    DEPENDS ${CMAKE_SOURCE_DIR}/cmake/japanese_font_subset.py ${jp_font}
    COMMENT "Cutting the Japanese face down for the page")
  add_custom_target(${target}_fonts DEPENDS ${jp_subset})
  add_dependencies(${target} ${target}_fonts)
  target_link_options(${target} PRIVATE
    "SHELL:--preload-file ${jp_subset}@/content/fonts/VL-PGothic-Regular.ttf")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${jp_subset} ${STROKEFALL_WEB_DIR}/pre.js
    ${STROKEFALL_WEB_DIR}/node_pre.js ${STROKEFALL_WEB_DIR}/sdl_audio.js ${content_files})
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/index.html
    COMMAND ${CMAKE_COMMAND} -E copy ${STROKEFALL_WEB_DIR}/index.html ${CMAKE_BINARY_DIR}/index.html
    DEPENDS ${STROKEFALL_WEB_DIR}/index.html)
  add_custom_target(${target}_page ALL DEPENDS ${CMAKE_BINARY_DIR}/index.html)
endfunction()

# -O2 keeps the program small and quick to compile; -O3 buys nothing measurable here.
set(CMAKE_C_FLAGS_RELEASE "-O2 -DNDEBUG")
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG")
