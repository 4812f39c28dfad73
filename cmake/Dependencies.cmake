# The system's libraries, found once for every part (Debian's packages:
# scripts/install-deps.sh installs them).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(Freetype REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
pkg_check_modules(TINYXML2 REQUIRED IMPORTED_TARGET tinyxml2)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2 SDL2_image)
# Freecell Solver's library, through its public C API (Debian's libfreecell-solver-dev).
pkg_check_modules(FCSOLVER REQUIRED IMPORTED_TARGET libfreecell-solver)
if(FREECELL_WITH_SDL)
  pkg_check_modules(MPG123 REQUIRED IMPORTED_TARGET libmpg123)
  find_package(OpenGL REQUIRED COMPONENTS EGL)
  # The desktop portal's file chooser; without D-Bus the picker falls back to
  # zenity or kdialog.
  pkg_check_modules(DBUS IMPORTED_TARGET dbus-1)
endif()
