# The warning set for our own code; third-party headers come in as SYSTEM and
# are not held to it. Every warning is an error, with GCC and with Clang.
set(FREECELL_WARNINGS
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Wcast-align
    -Woverloaded-virtual -Wconversion -Wsign-conversion -Wdouble-promotion -Wimplicit-fallthrough
    -Wsuggest-override -Wformat=2 -Wmisleading-indentation
    -Werror)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # Clang has no counterpart of these.
  list(APPEND FREECELL_WARNINGS -Wduplicated-cond -Wduplicated-branches -Wlogical-op)
endif()
# (-Wnull-dereference is left out: at -O2 GCC 12 reports it for ordinary
# std::vector::data() use.) GCC 12 at -O3 also reports impossible overlaps in
# chains of std::string operator+ (fixed in GCC 13), so -Wrestrict goes too.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND FREECELL_WARNINGS -Wno-restrict)
endif()
