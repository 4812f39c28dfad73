# Run at install time, once the program is in place: the menu entry names the
# program by the absolute path it was installed at (a prefix whose bin is not
# on PATH still gets a working entry), and the manual page and the changelog
# are compressed as Debian wants them (gzip -9, no name or time stamp, so two
# builds of the same sources give the same package).
# Set by the install code before it: FREECELL_PROGRAM_DIR, FREECELL_SOURCE_DIR,
# FREECELL_BINARY_DIR, FREECELL_APP_ID, FREECELL_DATADIR, FREECELL_MANDIR,
# FREECELL_DOCDIR.

set(program "${CMAKE_INSTALL_PREFIX}/${FREECELL_PROGRAM_DIR}/freecell")
# A path the Exec key takes as it is; any other is quoted, with the escapes
# a desktop entry's Exec key takes inside quotes ("\\\\" for a
# backslash, since the string escape applies first).
if(program MATCHES "^[A-Za-z0-9/._+,:=@-]+$")
  set(exec "${program}")
else()
  string(REPLACE "\\" "\\\\\\\\" exec "${program}")
  string(REPLACE "\"" "\\\\\"" exec "${exec}")
  string(REPLACE "`" "\\\\`" exec "${exec}")
  string(REPLACE "$" "\\\\$" exec "${exec}")
  set(exec "\"${exec}\"")
endif()
string(REPLACE "%" "%%" exec "${exec}")
file(READ "${FREECELL_SOURCE_DIR}/desktop/data/${FREECELL_APP_ID}.desktop.in" entry)
string(REPLACE "@FREECELL_EXEC@" "${exec}" entry "${entry}")
set(staged "${FREECELL_BINARY_DIR}/install")
file(MAKE_DIRECTORY "${staged}")
file(WRITE "${staged}/${FREECELL_APP_ID}.desktop" "${entry}")
file(INSTALL "${staged}/${FREECELL_APP_ID}.desktop" DESTINATION "${CMAKE_INSTALL_PREFIX}/${FREECELL_DATADIR}/applications")

foreach(pair "freecell.6;${FREECELL_MANDIR}/man6" "changelog;${FREECELL_DOCDIR}")
  list(GET pair 0 name)
  list(GET pair 1 destination)
  execute_process(COMMAND gzip -9 -n -c "${FREECELL_SOURCE_DIR}/desktop/data/${name}"
                  OUTPUT_FILE "${staged}/${name}.gz" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "could not compress desktop/data/${name} (gzip: ${status})")
  endif()
  file(INSTALL "${staged}/${name}.gz" DESTINATION "${CMAKE_INSTALL_PREFIX}/${destination}")
endforeach()
