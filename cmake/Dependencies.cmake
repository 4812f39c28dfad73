# The system's libraries, found once for every part (Debian's packages:
# scripts/install-deps.sh installs them).

# A missing dependency stops the configure naming the Debian packages that
# bring it, not only the file the search missed.
macro(freecell_require found packages)
  if(NOT ${found})
    message(FATAL_ERROR "Missing ${packages}: install with `apt-get install ${packages}` "
                        "(scripts/install-deps.sh installs everything the build needs)")
  endif()
endmacro()

find_package(PkgConfig)
freecell_require(PKG_CONFIG_FOUND pkg-config)
find_package(Threads REQUIRED)
find_package(ZLIB)
freecell_require(ZLIB_FOUND zlib1g-dev)
find_package(SQLite3)
freecell_require(SQLite3_FOUND libsqlite3-dev)
find_package(Freetype)
freecell_require(FREETYPE_FOUND libfreetype-dev)
find_package(nlohmann_json 3 QUIET)
freecell_require(nlohmann_json_FOUND nlohmann-json3-dev)
pkg_check_modules(TINYXML2 IMPORTED_TARGET tinyxml2)
freecell_require(TINYXML2_FOUND libtinyxml2-dev)
pkg_check_modules(SDL2 IMPORTED_TARGET sdl2 SDL2_image)
freecell_require(SDL2_FOUND "libsdl2-dev libsdl2-image-dev")
# Freecell Solver's library, through its public C API (Debian's libfreecell-solver-dev).
pkg_check_modules(FCSOLVER IMPORTED_TARGET libfreecell-solver)
freecell_require(FCSOLVER_FOUND libfreecell-solver-dev)

if(FREECELL_WITH_SDL)
  pkg_check_modules(MPG123 IMPORTED_TARGET libmpg123)
  freecell_require(MPG123_FOUND libmpg123-dev)
  # The renderer calls OpenGL ES 2 alone; SDL opens EGL or GLX itself at run
  # time, so neither libGL nor libOpenGL is linked or looked for.
  pkg_check_modules(GLESV2 IMPORTED_TARGET glesv2)
  freecell_require(GLESV2_FOUND libgles-dev)
  # The photo import decodes JPEG scaled and PNG a row at a time itself, so
  # a huge picture never has to be held whole.
  find_package(JPEG REQUIRED)
  find_package(PNG REQUIRED)
  # The desktop portal's file chooser; without D-Bus the picker falls back to
  # zenity or kdialog.
  pkg_check_modules(DBUS IMPORTED_TARGET dbus-1)
endif()
