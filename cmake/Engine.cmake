# The engine: one static library a module, each with its files listed and the
# modules it builds on named. A module's code sees the headers of its own
# module and of the modules it builds on, and no others: each module's
# headers are reached through a folder of the build tree that holds that
# module alone (links to its listed headers), so an include that runs up the
# layers, or of a header nobody listed, does not compile.
#
# The layers, from the ground up (each may use only what stands below it):
#   base                          values, reference counting, the log
#   scheduler  tasks  audio       time-driven call-backs; the I/O queue; sound
#   resources                     files, pictures, textures, fonts, sprite sheets
#   storage                       the settings store
#   scene                         the node tree and what it draws
#   actions  events               what animates nodes; input routed to them
#   ui                            widgets and the layouts that describe them
#   backend                       the platform interface
#   app  backend/headless  backend/sdl  backend/web
#                                 the application and its frame loop; the
#                                 platforms, which the host hands to the app
# The game links `engine`, every module but the SDL and browser platforms.

set(FREECELL_ENGINE_INCLUDE ${PROJECT_BINARY_DIR}/engine-modules)

# freecell_engine_module(<module> <folder under engine/> FILES <file>...
#                        [USES <module>...] [LIBS <library>...])
# makes the target engine_<module>: a static library of the listed .cpp
# files, or a header-only (INTERFACE) one when there are none.
function(freecell_engine_module module folder)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "FILES;USES;LIBS")
  set(root ${FREECELL_ENGINE_INCLUDE}/${module})
  # Made afresh at every configure: a header taken off the list goes too.
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root}/engine/${folder})
  set(headers)
  set(sources)
  foreach(file IN LISTS arg_FILES)
    set(path ${PROJECT_SOURCE_DIR}/engine/${folder}/${file})
    if(NOT EXISTS ${path})
      message(FATAL_ERROR "engine module ${module} lists engine/${folder}/${file}, which does not exist")
    endif()
    if(file MATCHES "\\.h$")
      list(APPEND headers ${path})
      file(CREATE_LINK ${path} ${root}/engine/${folder}/${file} SYMBOLIC)
    else()
      list(APPEND sources ${path})
    endif()
  endforeach()
  set_property(GLOBAL APPEND PROPERTY FREECELL_ENGINE_FILES ${headers} ${sources})

  set(target engine_${module})
  if(sources)
    add_library(${target} STATIC ${sources} ${headers})
    target_compile_options(${target} PRIVATE ${FREECELL_WARNINGS})
    set(scope PUBLIC)
  else()
    add_library(${target} INTERFACE ${headers})
    set(scope INTERFACE)
  endif()
  target_include_directories(${target} ${scope} ${root})
  foreach(used IN LISTS arg_USES)
    if(NOT TARGET engine_${used})
      message(FATAL_ERROR "engine module ${module} uses ${used}, which is not defined before it")
    endif()
    target_link_libraries(${target} ${scope} engine_${used})
  endforeach()
  target_link_libraries(${target} ${scope} ${arg_LIBS})
endfunction()

freecell_engine_module(base base
  FILES AffineTransform.h Color.h Log.h Log.cpp Rect.h Ref.h Ref.cpp RefPtr.h Size.h TextAlign.h Vec2.h
  LIBS Threads::Threads)

freecell_engine_module(scheduler scheduler
  FILES Scheduler.h Scheduler.cpp
  USES base)

freecell_engine_module(tasks tasks
  FILES TaskPool.h TaskPool.cpp
  USES base)

freecell_engine_module(audio audio
  FILES AudioEngine.h AudioEngine.cpp AudioPlayer.h Mixer.h Mixer.cpp RecordingAudioPlayer.h
        RecordingAudioPlayer.cpp SilentAudioPlayer.h SilentAudioPlayer.cpp
  USES base)

# SDL2_image decodes PNG and JPEG for the headless engine too (no video needed).
freecell_engine_module(resources resources
  FILES FileUtils.h FileUtils.cpp Font.h Font.cpp FontCache.h FontCache.cpp Image.h Image.cpp PropertyList.h
        PropertyList.cpp SpriteFrame.h SpriteFrame.cpp SpriteFrameCache.h SpriteFrameCache.cpp Texture2D.h
        Texture2D.cpp TextureCache.h TextureCache.cpp TextureContainer.h TextureContainer.cpp
  USES base
  LIBS ZLIB::ZLIB Freetype::Freetype PkgConfig::TINYXML2 PkgConfig::SDL2)
# The font labels fall back on (the browser's build names its own).
if(NOT FREECELL_DEFAULT_FONT)
  set(FREECELL_DEFAULT_FONT /usr/share/fonts/truetype/wqy/wqy-microhei.ttc)
endif()
target_compile_definitions(engine_resources PUBLIC FREECELL_DEFAULT_FONT="${FREECELL_DEFAULT_FONT}")

freecell_engine_module(storage storage
  FILES SettingsBatch.h SettingsBatch.cpp SettingsFile.h SettingsFile.cpp SettingsQueue.h SettingsQueue.cpp
        SettingsStore.h SettingsStore.cpp
  USES base resources
  LIBS SQLite::SQLite3)

freecell_engine_module(scene scene
  FILES ActionRunner.h ActionRunner.cpp ClippingNode.h ClippingNode.cpp DrawList.h Layer.h Layer.cpp Node.h
        Node.cpp NodeListeners.h NodeListeners.cpp ParticleSystem.h ParticleSystem.cpp Scene.h Scene.cpp Sprite.h
        Sprite.cpp
  USES base resources scheduler)

freecell_engine_module(actions actions
  FILES Action.h Action.cpp ActionEase.h ActionEase.cpp ActionInstant.h ActionInstant.cpp ActionInterval.h
        ActionInterval.cpp ActionManager.h ActionManager.cpp Actions.h CallFunc.h CallFunc.cpp CallFuncN.h
        CallFuncN.cpp DelayTime.h DelayTime.cpp EaseBackIn.h EaseBackIn.cpp EaseBackOut.h EaseBackOut.cpp
        EaseBounceIn.h EaseBounceIn.cpp EaseBounceOut.h EaseBounceOut.cpp EaseSineIn.h EaseSineIn.cpp
        EaseSineOut.h EaseSineOut.cpp FadeIn.h FadeIn.cpp FadeOut.h FadeOut.cpp FadeTo.h FadeTo.cpp
        FiniteTimeAction.h FiniteTimeAction.cpp Hide.h Hide.cpp MoveBy.h MoveBy.cpp MoveTo.h MoveTo.cpp
        OrbitCamera.h OrbitCamera.cpp RemoveSelf.h RemoveSelf.cpp Repeat.h Repeat.cpp RepeatForever.h
        RepeatForever.cpp RotateBy.h RotateBy.cpp RotateTo.h RotateTo.cpp ScaleBy.h ScaleBy.cpp ScaleTo.h
        ScaleTo.cpp Sequence.h Sequence.cpp Show.h Show.cpp Spawn.h Spawn.cpp
  USES scene scheduler)

freecell_engine_module(events events
  FILES EventDispatcher.h EventDispatcher.cpp InputEvent.h TouchTarget.h
  USES scene)

freecell_engine_module(ui ui
  FILES Button.h Button.cpp CheckBox.h CheckBox.cpp Helper.h Helper.cpp ImageView.h ImageView.cpp Layout.h
        Layout.cpp LayoutDocument.h LayoutDocument.cpp LayoutLoader.h LayoutLoader.cpp ListView.h ListView.cpp
        Picture.h Picture.cpp Text.h Text.cpp TextAtlas.h TextAtlas.cpp TextField.h TextField.cpp TouchCatcher.h TouchCatcher.cpp Widget.h
        Widget.cpp
  USES events scene resources
  LIBS nlohmann_json::nlohmann_json)

freecell_engine_module(backend backend
  FILES Backend.h GLContextAttrs.h
  USES base events)

freecell_engine_module(app app
  FILES Application.h Application.cpp SceneManager.h SceneManager.cpp
  USES actions audio backend events resources scene scheduler storage tasks ui)

freecell_engine_module(headless backend/headless
  FILES HeadlessBackend.h HeadlessBackend.cpp
  USES backend audio)

add_library(engine INTERFACE)
target_link_libraries(engine INTERFACE engine_app engine_headless)

# The platforms beyond the headless one. The GL renderer, the SDL input and
# the SDL sound device serve the desktop and the browser alike; the desktop's
# window (with its X11 title) is the desktop's alone, and the page's canvas
# and animation frames the browser's.
set(sdl_files FrameDamage.h FrameDamage.cpp GlRenderer.h GlRenderer.cpp GpuTextures.h GpuTextures.cpp RenderStats.h
              SdlAudioPlayer.h SdlAudioPlayer.cpp SdlInputMapper.h SdlInputMapper.cpp SoundFile.h SoundFile.cpp)
set(desktop_files SdlBackend.h SdlBackend.cpp X11WindowName.h X11WindowName.cpp)
set(web_files WebBackend.h WebBackend.cpp)
set(engine_files_elsewhere)  # the other platform's, not built here
if(FREECELL_WITH_SDL AND EMSCRIPTEN)
  freecell_engine_module(sdl backend/sdl
    FILES ${sdl_files}
    USES backend audio events resources scene tasks
    LIBS PkgConfig::SDL2 PkgConfig::MPG123 PkgConfig::GLESV2)
  freecell_engine_module(web backend/web
    FILES ${web_files}
    USES backend sdl tasks)
  list(TRANSFORM desktop_files PREPEND ${PROJECT_SOURCE_DIR}/engine/backend/sdl/ OUTPUT_VARIABLE engine_files_elsewhere)
elseif(FREECELL_WITH_SDL)
  freecell_engine_module(sdl backend/sdl
    FILES ${sdl_files} ${desktop_files}
    USES backend audio events resources scene tasks
    LIBS PkgConfig::SDL2 PkgConfig::MPG123 PkgConfig::GLESV2 ${CMAKE_DL_LIBS})
  list(TRANSFORM web_files PREPEND ${PROJECT_SOURCE_DIR}/engine/backend/web/ OUTPUT_VARIABLE engine_files_elsewhere)
endif()

# Every file under engine/ belongs to a module: one left off the lists would
# not be built, or its header not found, so configuring stops instead.
file(GLOB_RECURSE engine_files_on_disk ${PROJECT_SOURCE_DIR}/engine/*.h ${PROJECT_SOURCE_DIR}/engine/*.cpp)
if(NOT FREECELL_WITH_SDL)
  list(FILTER engine_files_on_disk EXCLUDE REGEX "/engine/backend/(sdl|web)/")
endif()
get_property(engine_files_listed GLOBAL PROPERTY FREECELL_ENGINE_FILES)
list(REMOVE_ITEM engine_files_on_disk ${engine_files_listed} ${engine_files_elsewhere})
if(engine_files_on_disk)
  list(TRANSFORM engine_files_on_disk REPLACE "^${PROJECT_SOURCE_DIR}/" "")
  list(JOIN engine_files_on_disk ", " unlisted)
  message(FATAL_ERROR "engine files in no module of cmake/Engine.cmake: ${unlisted}")
endif()
