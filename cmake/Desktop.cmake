# The desktop host and the program. Everything but main() goes into a
# library, so tests drive the host code too.
if(NOT FREECELL_WITH_SDL)
  return()
endif()

file(GLOB_RECURSE FREECELL_DESKTOP_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/desktop/*.cpp)
list(FILTER FREECELL_DESKTOP_SOURCES EXCLUDE REGEX "/desktop/main\\.cpp$")
add_library(desktop_host STATIC ${FREECELL_DESKTOP_SOURCES})
target_compile_options(desktop_host PRIVATE ${FREECELL_WARNINGS})
target_link_libraries(desktop_host PUBLIC game engine_sdl PRIVATE JPEG::JPEG PNG::PNG)
if(DBUS_FOUND)
  target_link_libraries(desktop_host PUBLIC PkgConfig::DBUS)
  target_compile_definitions(desktop_host PRIVATE FREECELL_HAVE_DBUS)
endif()

add_executable(freecell desktop/main.cpp)
target_compile_options(freecell PRIVATE ${FREECELL_WARNINGS})
target_link_libraries(freecell PRIVATE desktop_host)
target_compile_definitions(freecell PRIVATE FREECELL_ASSET_DIR="${PROJECT_SOURCE_DIR}/assets")
if(FREECELL_SANITIZE)
  # The tests start the program too: its exit is leak-checked as theirs is,
  # with the same libraries left out.
  target_sources(freecell PRIVATE tests/sanitizer/LibraryLeaks.cpp)
endif()
