# The browser version: the engine, the game and the web host compiled to
# WebAssembly by Emscripten, drawing through WebGL. Configured by
#   emcmake cmake -S . -B build/web -DFREECELL_WEB_DEPS=<prefix>
# where <prefix> holds the libraries scripts/web/build-deps.sh builds (the
# whole recipe is scripts/run-web.sh). The page, its script and the asset
# package land in ${CMAKE_BINARY_DIR}/site, which is what a server serves.

set(FREECELL_WEB_DEPS "" CACHE PATH "Prefix of the libraries built by scripts/web/build-deps.sh")
if(NOT EXISTS "${FREECELL_WEB_DEPS}/.complete")
  message(FATAL_ERROR "FREECELL_WEB_DEPS must name a finished scripts/web/build-deps.sh prefix")
endif()
# Debian's Python, which has python3-fonttools for the font subset (another
# python3 first on PATH may not).
set(FREECELL_PYTHON /usr/bin/python3 CACHE FILEPATH "The Python that packs the assets")

# The libraries, under the names the desktop build's find_package and
# pkg-config give them (cmake/Dependencies.cmake), so that the engine's and
# the game's targets (cmake/Engine.cmake, cmake/Game.cmake) are the very same
# here. Their headers come in as SYSTEM: only our own code is held to the
# warning set.
add_library(web_deps INTERFACE)
target_include_directories(web_deps SYSTEM INTERFACE
  ${FREECELL_WEB_DEPS}/include ${FREECELL_WEB_DEPS}/include/SDL2 ${FREECELL_WEB_DEPS}/include/freetype2)
function(freecell_web_library name)
  add_library(${name} INTERFACE IMPORTED)
  set_target_properties(${name} PROPERTIES INTERFACE_LINK_LIBRARIES "web_deps;${ARGN}")
endfunction()
freecell_web_library(ZLIB::ZLIB ${FREECELL_WEB_DEPS}/lib/libz.a)
freecell_web_library(SQLite::SQLite3 ${FREECELL_WEB_DEPS}/lib/libsqlite3.a)
freecell_web_library(Freetype::Freetype ${FREECELL_WEB_DEPS}/lib/libfreetype.a)
freecell_web_library(PkgConfig::TINYXML2 ${FREECELL_WEB_DEPS}/lib/libtinyxml2.a)
freecell_web_library(PkgConfig::SDL2 ${FREECELL_WEB_DEPS}/lib/libSDL2_image.a ${FREECELL_WEB_DEPS}/lib/libSDL2.a)
freecell_web_library(PkgConfig::MPG123 ${FREECELL_WEB_DEPS}/lib/libmpg123.a)
freecell_web_library(PkgConfig::FCSOLVER ${FREECELL_WEB_DEPS}/lib/libfreecell-solver.a)
freecell_web_library(nlohmann_json::nlohmann_json)
# WebGL comes with the page (the link flags below), threads with -pthread.
freecell_web_library(PkgConfig::GLESV2)
freecell_web_library(Threads::Threads)

# Threads: the task pool, the texture loader and the solver run on workers
# sharing the page's memory. Exceptions: the automation protocol answers a
# bad command instead of ending the page.
add_compile_options(-pthread -fexceptions)
# On wasm32 long and size_t are 32 bits: a 64-bit value narrowed into them
# is a fault the desktop's compilers cannot see.
list(APPEND FREECELL_WARNINGS -Wshorten-64-to-32)

# The page loads the font from the package below: a subset holding the
# characters the game's texts use.
set(FREECELL_DEFAULT_FONT /fonts/freecell-font.ttf)
set(FREECELL_WEB_SOURCE_FONT /usr/share/fonts/truetype/wqy/wqy-microhei.ttc CACHE FILEPATH
  "The font the subset is taken from (the desktop's)")

include(cmake/Engine.cmake)
include(cmake/Game.cmake)

# The automation protocol the desktop program speaks, shared by the page's
# automation hook.
set(AUTOMATION_SOURCES desktop/Automation.cpp desktop/AutomationRunner.cpp desktop/TableState.cpp
  desktop/ScreenshotTarget.cpp)

file(GLOB WEB_SOURCES CONFIGURE_DEPENDS web/*.cpp)
add_executable(freecell_web ${WEB_SOURCES} ${AUTOMATION_SOURCES})
# EM_ASM's JavaScript names its arguments $0, $1, ...
target_compile_options(freecell_web PRIVATE ${FREECELL_WARNINGS} -Wno-dollar-in-identifier-extension)
target_link_libraries(freecell_web PRIVATE game engine_web)
set_target_properties(freecell_web PROPERTIES OUTPUT_NAME freecell SUFFIX .js
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/site)

# The asset package: what the game reads, without the previews and notes,
# and the font subset; made by scripts/web/package-assets.py, loaded by the
# page before the program starts.
set(FREECELL_SITE ${CMAKE_BINARY_DIR}/site)
file(GLOB_RECURSE FREECELL_ASSET_FILES CONFIGURE_DEPENDS assets/*)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/package/assets.stamp
  COMMAND ${FREECELL_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/scripts/web/package-assets.py
          --assets ${CMAKE_CURRENT_SOURCE_DIR}/assets --font ${FREECELL_WEB_SOURCE_FONT}
          --out ${CMAKE_BINARY_DIR}/package
  DEPENDS ${FREECELL_ASSET_FILES} ${CMAKE_CURRENT_SOURCE_DIR}/scripts/web/package-assets.py
  COMMENT "Packing the assets and the font subset for the page")
add_custom_target(web_assets DEPENDS ${CMAKE_BINARY_DIR}/package/assets.stamp)
add_dependencies(freecell_web web_assets)

# Their names begin with "$", which no shell between CMake and the linker
# may see: the list goes in a file.
file(WRITE ${CMAKE_BINARY_DIR}/library-functions.json
  "[\"$autoResumeAudioContext\", \"$dynCall\", \"$stringToNewUTF8\"]\n")

set(FREECELL_WEB_LINK
  -pthread -fexceptions
  # Workers for the threads are started with the page, so a thread made
  # during start-up does not wait for the page to yield.
  -sPTHREAD_POOL_SIZE=4
  # Threads share one memory, which cannot grow cheaply: a fixed size, and
  # an allocation beyond it fails (a too large photo is refused) instead of
  # ending the page.
  -sINITIAL_MEMORY=536870912 -sALLOW_MEMORY_GROWTH=0 -sABORTING_MALLOC=0
  -sMIN_WEBGL_VERSION=1 -sMAX_WEBGL_VERSION=2
  -sENVIRONMENT=web,worker
  -sEXIT_RUNTIME=0
  # SDL's audio refers to these from its JavaScript; the browser starts the
  # sound on the first click or key.
  "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_BINARY_DIR}/library-functions.json"
  "-sEXPORTED_RUNTIME_METHODS=[\"FS\",\"ccall\",\"addRunDependency\",\"removeRunDependency\"]"
  "-sEXPORTED_FUNCTIONS=[\"_main\",\"_malloc\",\"_free\"]"
  -sMODULARIZE=0
  -lidbfs.js
  --preload-file ${CMAKE_BINARY_DIR}/package/root@/)
target_link_options(freecell_web PRIVATE ${FREECELL_WEB_LINK})
set_property(TARGET freecell_web APPEND PROPERTY LINK_DEPENDS ${CMAKE_BINARY_DIR}/package/assets.stamp)

# The page and its own files beside the program.
foreach(page_file index.html page.js page.css)
  add_custom_command(TARGET freecell_web POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/web/page/${page_file} ${FREECELL_SITE}/${page_file})
endforeach()
# The page's own messages come from the language table; the icon is the game's.
add_custom_command(TARGET freecell_web POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/assets/csv/language.csv ${FREECELL_SITE}/language.csv
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/assets/freecell_icon.png ${FREECELL_SITE}/icon.png)
