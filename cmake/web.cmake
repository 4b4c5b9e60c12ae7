# The browser build (the web preset, with emscripten's toolchain): the game as stockade.js and
# stockade.wasm, its asset folder packed into stockade.data, and our own page. Debian's header-only
# libraries come in through a folder of links holding only them, never /usr/include itself
# (that would bring the system's C library headers into the wasm build). The asset folder is the
# browser's of a native build (its web_assets target: the catalogues, palette pictures, the fonts
# and no sounds, which the game synthesizes); the page's icons are drawn by its artgen. scripts/web
# builds both first.
set(STOCKADE_HOST_BUILD "${CMAKE_SOURCE_DIR}/build/release" CACHE PATH
    "A native build of the project, whose web_assets target wrote the browser's asset folder")
set(STOCKADE_WEB_ASSETS "${STOCKADE_HOST_BUILD}/web-assets")
if(NOT EXISTS "${STOCKADE_WEB_ASSETS}/.web-assets")
    message(FATAL_ERROR "No browser asset folder in ${STOCKADE_WEB_ASSETS}: build the release preset's "
                        "web_assets target first (scripts/web does)")
endif()

set(WEB_INCLUDE ${CMAKE_BINARY_DIR}/include)
file(MAKE_DIRECTORY ${WEB_INCLUDE})
foreach(link nlohmann CLI fmt stb)
    if(NOT EXISTS ${WEB_INCLUDE}/${link})
        file(CREATE_LINK /usr/include/${link} ${WEB_INCLUDE}/${link} SYMBOLIC)
    endif()
endforeach()

# Where the package puts the asset folder: the whole search path (the saved game is on IndexedDB).
set(WEB_ASSETS /stockade/assets)

file(GLOB HOST_SOURCES CONFIGURE_DEPENDS src/host/*.cpp src/host/backends/headless/*.cpp)
file(GLOB WEB_BACKEND_SOURCES CONFIGURE_DEPENDS src/host/backends/web/*.cpp src/host/backends/gl/*.cpp)
file(GLOB GAME_SOURCES CONFIGURE_DEPENDS
    src/data/*.cpp src/scene/*.cpp src/ground/*.cpp src/items/*.cpp
    src/presentation/*.cpp src/camera/*.cpp src/windows/*.cpp src/economy/*.cpp src/services/*.cpp
    src/templates/*.cpp)
add_executable(stockade src/app/web_main.cpp src/app/command_line.cpp src/app/query_string.cpp
    ${HOST_SOURCES} ${WEB_BACKEND_SOURCES} ${GAME_SOURCES} tools/soundgen/synth.cpp)
target_include_directories(stockade PRIVATE src tools/soundgen)
# <coroutine> comes from compat/, over libc++ 14's std::experimental ones, which clang names old;
# web_compat.h brings the few other C++20 pieces that library lacks.
target_include_directories(stockade SYSTEM PRIVATE ${WEB_INCLUDE} ${WEB_INCLUDE}/stb
    ${CMAKE_SOURCE_DIR}/src/host/backends/web/compat)
target_compile_options(stockade PRIVATE -Wno-deprecated-experimental-coroutine
    "SHELL:-include ${CMAKE_SOURCE_DIR}/src/host/backends/web/compat/web_compat.h")
# A routine that awaits another hands over to it with a tail call (symmetric transfer), which
# WebAssembly makes with its tail-call instructions (every current browser has them). Only those
# calls: clang 14 would make other calls tail calls too, even ones passing a struct copied onto
# the frame the tail call frees (a std::string_view argument read after it was overwritten).
# The game catches exceptions (a save that does not parse, a bad command line): the build
# keeps catching them, with the exception-catching libraries Debian's emscripten ships.
target_compile_options(stockade PRIVATE -fexceptions -mtail-call -fno-optimize-sibling-calls)
target_compile_definitions(stockade PRIVATE FMT_HEADER_ONLY STOCKADE_GLES
    STOCKADE_SOURCE_ASSETS="${WEB_ASSETS}" STOCKADE_GENERATED_ASSETS="${WEB_ASSETS}")
set_target_properties(stockade PROPERTIES SUFFIX .js)

set(WEB_SITE_SOURCE ${CMAKE_SOURCE_DIR}/src/host/backends/web/site)
set(WEB_JS_LIBRARY ${CMAKE_SOURCE_DIR}/src/host/backends/web/stockade_web.js)
set(WEB_PRE_JS ${CMAKE_SOURCE_DIR}/src/host/backends/web/stockade_pre.js)
target_link_options(stockade PRIVATE -fexceptions -mtail-call
    -sMAX_WEBGL_VERSION=2 -sMIN_WEBGL_VERSION=2 -sALLOW_MEMORY_GROWTH -sINITIAL_MEMORY=64MB
    -sEXPORTED_RUNTIME_METHODS=FS,ccall -sFORCE_FILESYSTEM -lidbfs.js
    "SHELL:--js-library ${WEB_JS_LIBRARY}" "SHELL:--pre-js ${WEB_PRE_JS}"
    "SHELL:--preload-file ${STOCKADE_WEB_ASSETS}@${WEB_ASSETS}" "SHELL:--exclude-file */.web-assets")
# The package is made when linking: a new asset folder (its stamp) links anew.
set_property(TARGET stockade APPEND PROPERTY LINK_DEPENDS ${WEB_JS_LIBRARY} ${WEB_PRE_JS}
    ${STOCKADE_WEB_ASSETS}/.web-assets)

find_package(Python3 REQUIRED COMPONENTS Interpreter)
# The site: the page, its icons, the program and its package with their sums (files.json), and
# the sample input scripts.
set(WEB_SITE ${CMAKE_BINARY_DIR}/site)
add_custom_target(site ALL
    COMMAND ${CMAKE_COMMAND} -E make_directory ${WEB_SITE}/scripts
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${WEB_SITE_SOURCE}/index.html ${WEB_SITE}/index.html
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_BINARY_DIR}/stockade.js ${CMAKE_BINARY_DIR}/stockade.wasm
            ${CMAKE_BINARY_DIR}/stockade.data ${WEB_SITE}/
    COMMAND ${STOCKADE_HOST_BUILD}/tools/artgen/artgen --icons ${WEB_SITE}
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/web/file_sums.py ${WEB_SITE} stockade.wasm stockade.data
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_SOURCE_DIR}/tests/fuzz/corpus/script/shop.txt
            ${CMAKE_SOURCE_DIR}/tests/fuzz/corpus/script/fingers.txt
            ${CMAKE_SOURCE_DIR}/tests/fuzz/corpus/script/readme_drag.txt ${WEB_SITE}/scripts/
    DEPENDS stockade ${WEB_SITE_SOURCE}/index.html
    COMMENT "Writing the site")
