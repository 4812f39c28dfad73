# The game on the engine. Its files are found by folder (game/ grows by
# subsystem, and each new file is a game file): the engine's layers are what
# the listed targets guard.
file(GLOB_RECURSE FREECELL_GAME_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/game/*.cpp)
add_library(game STATIC ${FREECELL_GAME_SOURCES})
target_compile_options(game PRIVATE ${FREECELL_WARNINGS})
target_include_directories(game PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(game PUBLIC engine PRIVATE PkgConfig::FCSOLVER)
