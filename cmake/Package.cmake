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
install(TARGETS freecell RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY assets/ DESTINATION ${CMAKE_INSTALL_DATADIR}/freecell
        PATTERN previews EXCLUDE PATTERN "*.md" EXCLUDE)
install(FILES desktop/data/${FREECELL_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES desktop/data/${FREECELL_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(DIRECTORY desktop/data/icons/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME freecell)
set(CPACK_PACKAGE_VERSION 1.0.0)
set(CPACK_PACKAGE_VENDOR "FreeCell developers")
set(CPACK_PACKAGE_CONTACT "FreeCell developers <freecell@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Solitaire card game with four free cells")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
# dpkg-shlibdeps names the linked libraries; what is opened at run time
# (SDL's EGL and GLES drivers) and the font are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-wqy-microhei, libegl1, libegl-mesa0 | libegl-vendor")
set(CPACK_STRIP_FILES ON)
include(CPack)
