# The suite: the headless harness (shared with the benchmarks) and one test
# program, each GoogleTest case a CTest test. Test files are found by folder;
# the SDL and desktop ones only where those parts are built.
enable_testing()
find_package(GTest)
freecell_require(GTest_FOUND "libgtest-dev libgmock-dev")
file(GLOB_RECURSE FREECELL_TEST_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/*.cpp)
if(NOT TARGET engine_sdl)
  list(FILTER FREECELL_TEST_SOURCES EXCLUDE REGEX "/tests/sdl/")
endif()
if(NOT TARGET desktop_host)
  list(FILTER FREECELL_TEST_SOURCES EXCLUDE REGEX "/tests/desktop/")
endif()
list(FILTER FREECELL_TEST_SOURCES EXCLUDE REGEX "/tests/support/")
list(FILTER FREECELL_TEST_SOURCES EXCLUDE REGEX "/tests/sanitizer/")
if(TARGET engine_sdl)
  list(APPEND FREECELL_TEST_SOURCES tests/sanitizer/LibraryLeaks.cpp)
endif()

# The headless harness, shared by the tests and the benchmarks, knows no test
# framework; test_support adds GoogleTest and makes the harness's failures
# fail the running test.
file(GLOB_RECURSE FREECELL_HARNESS_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/support/*.cpp)
list(FILTER FREECELL_HARNESS_SOURCES EXCLUDE REGEX "/tests/support/Gtest[^/]*\\.cpp$")
add_library(harness STATIC ${FREECELL_HARNESS_SOURCES})
target_compile_options(harness PRIVATE ${FREECELL_WARNINGS})
target_include_directories(harness PUBLIC ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(harness PUBLIC game)
target_compile_definitions(harness PUBLIC FREECELL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
# An object library: its reporter installs itself at start-up, so no linker
# may leave it out for want of a reference.
add_library(test_support OBJECT tests/support/GtestFailures.cpp)
target_compile_options(test_support PRIVATE ${FREECELL_WARNINGS})
target_link_libraries(test_support PUBLIC harness GTest::gtest)

add_executable(freecell_tests ${FREECELL_TEST_SOURCES})
target_compile_options(freecell_tests PRIVATE ${FREECELL_WARNINGS})
target_include_directories(freecell_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(freecell_tests PRIVATE test_support GTest::gtest GTest::gmock GTest::gtest_main)
if(TARGET desktop_host)
  # The photo tests write their own large and odd pictures.
  target_link_libraries(freecell_tests PRIVATE desktop_host JPEG::JPEG)
endif()
if(TARGET freecell)
  # The program tests start the real binary.
  add_dependencies(freecell_tests freecell)
  target_compile_definitions(freecell_tests PRIVATE FREECELL_PROGRAM="$<TARGET_FILE:freecell>")
endif()
target_compile_definitions(freecell_tests PRIVATE FREECELL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")

# No sound device and no display: SDL's dummy audio and offscreen video. Set
# by a file CTest reads after the discovered tests, because a list given to
# gtest_discover_tests(PROPERTIES) is split into property names on its way
# and only its first variable would reach the tests. (GoogleTest leaves a
# test whose name holds a square bracket out of the list; none does.)
include(GoogleTest)
gtest_discover_tests(freecell_tests DISCOVERY_TIMEOUT 60 TEST_LIST FREECELL_DISCOVERED_TESTS)
set(FREECELL_TEST_ENVIRONMENT "SDL_AUDIODRIVER=dummy;SDL_VIDEODRIVER=offscreen")
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/TestEnvironment.cmake
     "set_tests_properties(\${FREECELL_DISCOVERED_TESTS} PROPERTIES ENVIRONMENT \"${FREECELL_TEST_ENVIRONMENT}\")\n")
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${CMAKE_CURRENT_BINARY_DIR}/TestEnvironment.cmake)
if(TARGET freecell)
  # The installed tree, started from an empty folder, deals a table.
  add_test(NAME InstalledTreeRunsFromAnEmptyDirectory
           COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/check-install.sh ${CMAKE_BINARY_DIR})
  set_tests_properties(InstalledTreeRunsFromAnEmptyDirectory PROPERTIES
    ENVIRONMENT "${FREECELL_TEST_ENVIRONMENT}" TIMEOUT 120)
  # Every picture in docs/ has its maker in the pictures script, which still
  # drives the program to one of them.
  find_package(Python3 COMPONENTS Interpreter QUIET)
  if(Python3_Interpreter_FOUND)
    add_test(NAME DocsPicturesAreAllMadeByTheirScript
             COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/scripts/docs_pictures.py --check
                     --bin $<TARGET_FILE:freecell> --out ${PROJECT_SOURCE_DIR}/docs)
    set_tests_properties(DocsPicturesAreAllMadeByTheirScript PROPERTIES
      ENVIRONMENT "${FREECELL_TEST_ENVIRONMENT}" TIMEOUT 120)
  endif()
endif()
