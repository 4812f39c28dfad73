# Installing the program and packing it as a Debian package. The program
# finds its assets at ../share/freecell from its own folder
# (desktop::findAssetDir), so the tree works under any prefix.
if(NOT TARGET freecell)
  return()
endif()

include(GNUInstallDirs)
# Installing and packing need the program only, not the tests and
# benchmarks a plain build also makes.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY TRUE)
set(FREECELL_APP_ID org.freecell.FreeCell)
# Chosen when installing, for the prefix installed to: under /usr (the
# Debian package) the program is a game in /usr/games, as Debian's policy
# has it; under any other prefix P it goes to P/bin, where a user's PATH
# looks.
install(CODE "
  if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
    set(FREECELL_PROGRAM_DIR games)
  else()
    set(FREECELL_PROGRAM_DIR \"${CMAKE_INSTALL_BINDIR}\")
  endif()
  set(FREECELL_SOURCE_DIR \"${CMAKE_CURRENT_SOURCE_DIR}\")
  set(FREECELL_BINARY_DIR \"${CMAKE_CURRENT_BINARY_DIR}\")
  set(FREECELL_APP_ID ${FREECELL_APP_ID})
  set(FREECELL_DATADIR \"${CMAKE_INSTALL_DATADIR}\")
  set(FREECELL_MANDIR \"${CMAKE_INSTALL_MANDIR}\")
  set(FREECELL_DOCDIR \"${CMAKE_INSTALL_DOCDIR}\")")
install(TARGETS freecell RUNTIME DESTINATION "\${FREECELL_PROGRAM_DIR}")
install(DIRECTORY assets/ DESTINATION ${CMAKE_INSTALL_DATADIR}/freecell
        PATTERN previews EXCLUDE PATTERN "*.md" EXCLUDE)
# The menu entry (with the program's installed path), the manual page and
# the changelog.
install(SCRIPT cmake/InstallDesktop.cmake)
install(FILES desktop/data/${FREECELL_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(DIRECTORY desktop/data/icons/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES desktop/data/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME freecell)
set(CPACK_PACKAGE_VERSION 1.0.0)
set(CPACK_PACKAGE_VENDOR "FreeCell developers")
# No mailbox answers for the project yet: the address is in a reserved
# domain, so that it is well formed and reaches nobody by mistake.
set(CPACK_PACKAGE_CONTACT "FreeCell developers <freecell@freecell.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Solitaire card game with four free cells")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Deal a shuffled deck into eight columns and move every card onto the four\n"
    "foundations, using four free cells to hold cards on the way. Play by tap,\n"
    "drag and drop or the keyboard alone, with automatic collection, unlimited\n"
    "undo, hints, scoring with combos and statistics. Numbered deals can be\n"
    "named and shared, a solver tells whether the position can still be won,\n"
    "card and table styles unlock as you win, and the game in progress is\n"
    "saved after every move.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
# dpkg-shlibdeps names the linked libraries; what SDL opens at run time is
# named here: EGL and Mesa's EGL for the offscreen renderer, libGL (GLX)
# for a window under X11, and Mesa's drivers (swrast where there is no GPU)
# for both; and the font.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "fonts-wqy-microhei, libegl1, libegl-mesa0 | libegl-vendor, libgl1, libgl1-mesa-dri")
# The photo picker's file chooser: the desktop portal's, or zenity's or
# kdialog's where no portal answers.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "zenity | kdialog | xdg-desktop-portal-gtk")
set(CPACK_STRIP_FILES ON)
include(CPack)
