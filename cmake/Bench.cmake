# The benchmarks (Google Benchmark), and two small programs the measuring
# scripts start: a scene on the SDL backend alone (bench/IdleCpu.sh, the
# offscreen picture in docs/) and the floor bench/ProgramFigures.sh measures
# the program against, and the watcher that measures it and its peers.
if(TARGET engine_sdl)
  add_executable(engine_sdl_demo bench/IdleCpuDemo.cpp)
  target_compile_options(engine_sdl_demo PRIVATE ${FREECELL_WARNINGS})
  target_link_libraries(engine_sdl_demo PRIVATE engine engine_sdl)
  add_executable(floor_window bench/FloorWindow.cpp)
  target_compile_options(floor_window PRIVATE ${FREECELL_WARNINGS})
  target_link_libraries(floor_window PRIVATE PkgConfig::SDL2 PkgConfig::GLESV2)
  # Starts a program and watches its CPU, memory and window from outside,
  # for the same figures of the game and of the programs beside it.
  find_package(X11)
  if(X11_FOUND)
    add_executable(program_watch bench/ProgramWatch.cpp)
    target_compile_options(program_watch PRIVATE ${FREECELL_WARNINGS})
    target_link_libraries(program_watch PRIVATE X11::X11)
  endif()
endif()

if(NOT FREECELL_BENCH OR FREECELL_SANITIZE)
  return()
endif()
find_package(benchmark QUIET)
freecell_require(benchmark_FOUND libbenchmark-dev)
file(GLOB_RECURSE FREECELL_BENCH_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/bench/*.cpp)
list(FILTER FREECELL_BENCH_SOURCES EXCLUDE REGEX "/bench/(IdleCpuDemo|FloorWindow|ProgramWatch|VerdictBench)\\.cpp$")
add_executable(freecell_bench ${FREECELL_BENCH_SOURCES})
target_compile_options(freecell_bench PRIVATE ${FREECELL_WARNINGS})
target_include_directories(freecell_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(freecell_bench PRIVATE harness benchmark::benchmark benchmark::benchmark_main)
if(TARGET desktop_host)
  target_link_libraries(freecell_bench PRIVATE desktop_host)
endif()
target_compile_definitions(freecell_bench PRIVATE FREECELL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
# The solver's verdict over thousands of deals: a program of its own, run in
# parts and on many threads (see the head of the file).
add_executable(verdict_bench bench/VerdictBench.cpp)
target_compile_options(verdict_bench PRIVATE ${FREECELL_WARNINGS})
target_link_libraries(verdict_bench PRIVATE game)
