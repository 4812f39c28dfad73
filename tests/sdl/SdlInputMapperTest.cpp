/*
 * Feeds hand-made SDL events to the input mapper and compares the engine events that come out.
 * Small builders such as down() and key() fill in an SDL_Event, translate() appends what it makes
 * of it to a vector, and describe() turns each result into a line of text that a table can state.
 * The mapper remembers things between events, such as a drag in progress or the last size, so
 * every case starts with a new one. The last test sends events through SDL's queue and the real
 * backend instead.
 */
#include "engine/backend/sdl/SdlInputMapper.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OffscreenFrame.h"

using engine::InputEvent;
using engine::SdlInputMapper;

namespace {

// Both button directions are built here; the zeroed event leaves the other fields, the window id
// among them, at 0.
SDL_Event button(Uint32 type, Uint8 which, int x, int y) {
  SDL_Event e{};
  e.type = type;
  e.button.button = which;
  e.button.x = x;
  e.button.y = y;
  return e;
}
SDL_Event down(int x, int y, Uint8 which = SDL_BUTTON_LEFT) { return button(SDL_MOUSEBUTTONDOWN, which, x, y); }
SDL_Event up(int x, int y, Uint8 which = SDL_BUTTON_LEFT) { return button(SDL_MOUSEBUTTONUP, which, x, y); }
// The button counts as held unless told otherwise, even after an up() in the same sequence. The
// case of motion after the release relies on this: the mapper has to go by the press it saw, not
// by the state in the event.
SDL_Event motion(int x, int y, bool leftHeld = true) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = x;
  e.motion.y = y;
  e.motion.state = leftHeld ? SDL_BUTTON_LMASK : 0;
  return e;
}
// The whole and the precise amount are filled alike, so the result does not depend on which of
// them the mapper reads.
SDL_Event wheel(int dy, int atX, int atY, bool flipped = false) {
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.y = dy;
  e.wheel.preciseY = static_cast<float>(dy);
  e.wheel.mouseX = atX;
  e.wheel.mouseY = atY;
  e.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
  return e;
}
// A wheel event with no vertical movement, to which the sideways amount is added.
SDL_Event tilt(int dx, int atX, int atY) {
  SDL_Event e = wheel(0, atX, atY);
  e.wheel.x = dx;
  e.wheel.preciseX = static_cast<float>(dx);
  return e;
}
SDL_Event drop(const char* file) {
  SDL_Event e{};
  e.type = SDL_DROPFILE;
  // The path still belongs to the caller, often as a string literal. Such an event may go to a
  // mapper directly, but not through a backend, which frees the path.
  e.drop.file = const_cast<char*>(file);
  return e;
}
SDL_Event key(SDL_Keycode k, bool pressed, bool repeat = false, Uint16 mod = KMOD_NONE) {
  SDL_Event e{};
  e.type = pressed ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.keysym.sym = k;
  e.key.keysym.mod = mod;
  e.key.repeat = repeat ? 1 : 0;
  return e;
}
// For size events a and b carry the new width and height in window units, and for a move the
// position; other window events leave them at 0.
SDL_Event window(Uint8 what, int a = 0, int b = 0) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = what;
  e.window.data1 = a;
  e.window.data2 = b;
  return e;
}
SDL_Event quit() {
  SDL_Event e{};
  e.type = SDL_QUIT;
  return e;
}

// One line per engine event, so a table states what must come out.
std::string describe(const InputEvent& ev) {
  // One overload per kind of input event. std::visit does not compile unless each alternative is
  // handled, so a new kind of event needs an overload here.
  struct {
    std::string operator()(const engine::TouchInput& t) const {
      // Indexed by the numeric value of the phase, so the names must stay in the order of the
      // enum. The name tables for keys and lifecycle events below depend on their enums in the
      // same way.
      const char* phase[] = {"began", "moved", "ended", "cancelled"};
      return std::string("touch ") + phase[static_cast<int>(t.phase)] + " " +
             std::to_string(static_cast<int>(t.pixel.x)) + "," + std::to_string(static_cast<int>(t.pixel.y));
    }
    std::string operator()(const engine::ScrollInput& s) const {
      // The sideways part is printed only when it is not zero: a plain notch reads "scroll 30,40
      // dy 40", a tilt "scroll 30,40 dx -40 dy 0".
      return "scroll " + std::to_string(static_cast<int>(s.pixel.x)) + "," +
             std::to_string(static_cast<int>(s.pixel.y)) +
             (s.dx != 0 ? " dx " + std::to_string(static_cast<int>(s.dx)) : std::string()) + " dy " +
             std::to_string(static_cast<int>(s.dy));
    }
    std::string operator()(const engine::FileDropInput& f) const { return "drop " + f.path; }
    std::string operator()(const engine::KeyInput& k) const {
      // Covers the keys that are not letters. Letters are computed below from their distance to A,
      // so D gives 'a' + 3, which is 'd'; the table must not be indexed with them.
      const char* name[] = {"back", "menu",  "other", "left", "right", "up",
                            "down", "enter", "space", "tab",  "digit", "character"};
      std::string mods;
      // Modifiers are written in a fixed order, shift before ctrl before alt, and expected texts
      // have to follow it, as in "key n up shift ctrl".
      if (k.hasModifier(engine::KEYMOD_SHIFT)) mods += " shift";
      if (k.hasModifier(engine::KEYMOD_CTRL)) mods += " ctrl";
      if (k.hasModifier(engine::KEYMOD_ALT)) mods += " alt";
      const std::string keyName =
          engine::isLetterKey(k.key)
              ? std::string(1,
                            static_cast<char>('a' + (static_cast<int>(k.key) - static_cast<int>(engine::KeyCode::A))))
              : name[static_cast<int>(k.key)];
      return "key " + keyName + (k.pressed ? " down" : " up") + mods;
    }
    std::string operator()(const engine::WindowSizeInput& w) const {
      return "size " + std::to_string(w.width) + "x" + std::to_string(w.height);
    }
    std::string operator()(const engine::LifecycleInput& l) const {
      const char* kind[] = {"background", "foreground", "quit"};
      return kind[static_cast<int>(l.kind)];
    }
  } visitor;
  return std::visit(visitor, ev);
}

// One sequence of SDL events and the complete list of lines it must produce. An empty list means
// that the whole sequence is swallowed.
struct MappingCase {
  const char* name;
  std::vector<SDL_Event> events;
  std::vector<std::string> expected;
  float pixelRatio = 1.0f;
};

// The toggle is decided from one event alone, without a mapper object. Auto-repeat and release do
// not count, so holding F11 cannot flip the window back and forth, and Enter without Alt stays a
// play key.
TEST(SdlInputMapperTest, FullScreenToggleIsTheFirstPressOfF11OrAltEnter) {
  EXPECT_TRUE(engine::SdlInputMapper::isFullScreenToggle(key(SDLK_F11, true)));
  EXPECT_TRUE(engine::SdlInputMapper::isFullScreenToggle(key(SDLK_RETURN, true, false, KMOD_LALT)));
  EXPECT_TRUE(engine::SdlInputMapper::isFullScreenToggle(key(SDLK_KP_ENTER, true, false, KMOD_RALT)));
  EXPECT_FALSE(engine::SdlInputMapper::isFullScreenToggle(key(SDLK_F11, true, true)));  // held down
  EXPECT_FALSE(engine::SdlInputMapper::isFullScreenToggle(key(SDLK_F11, false)));
  EXPECT_FALSE(engine::SdlInputMapper::isFullScreenToggle(key(SDLK_RETURN, true)));
}

TEST(SdlInputMapperTest, SdlEventsBecomeEngineInput) {
  // A wheel notch is worth 40 pixels with the sign turned round: -1 gives dy 40 and 2 gives dy
  // -80, while a flipped wheel turns it once more, so -1 gives -40. Several sequences pair events
  // that describe one change, such as minimise with focus loss or the close button with quit, and
  // must yield a single engine event for it.
  const MappingCase cases[] = {
      {"click", {down(10, 20), up(10, 20)}, {"touch began 10,20", "touch ended 10,20"}},
      {"drag",
       {down(10, 20), motion(30, 40), motion(50, 60), up(50, 60)},
       {"touch began 10,20", "touch moved 30,40", "touch moved 50,60", "touch ended 50,60"}},
      {"drag released outside the window",
       {down(10, 20), motion(-4, 20), up(-4, 20)},
       {"touch began 10,20", "touch moved -4,20", "touch cancelled -4,20"}},
      {"released past the bottom-right edge",
       {down(10, 20), up(320, 100)},
       {"touch began 10,20", "touch cancelled 320,100"}},
      {"hover does not touch", {motion(5, 5, false), motion(6, 6, false)}, {}},
      {"motion after the release is no drag",
       {down(1, 1), up(1, 1), motion(9, 9)},
       {"touch began 1,1", "touch ended 1,1"}},
      {"right and middle buttons are ignored",
       {down(5, 5, SDL_BUTTON_RIGHT), up(5, 5, SDL_BUTTON_RIGHT), down(5, 5, SDL_BUTTON_MIDDLE)},
       {}},
      {"focus lost mid-drag cancels",
       {down(10, 10), window(SDL_WINDOWEVENT_FOCUS_LOST), up(10, 10)},
       {"touch began 10,10", "touch cancelled 10,10"}},
      {"wheel towards the user scrolls content up", {wheel(-1, 30, 40)}, {"scroll 30,40 dy 40"}},
      {"wheel away", {wheel(2, 30, 40)}, {"scroll 30,40 dy -80"}},
      {"flipped wheel", {wheel(-1, 30, 40, true)}, {"scroll 30,40 dy -40"}},
      {"tilt right shows what lies right", {tilt(1, 30, 40)}, {"scroll 30,40 dx -40 dy 0"}},
      {"dropped file", {drop("/home/me/Pictures/beach.webp"), drop("")}, {"drop /home/me/Pictures/beach.webp"}},
      {"escape and backspace are back",
       {key(SDLK_ESCAPE, true), key(SDLK_ESCAPE, false), key(SDLK_BACKSPACE, true), key(SDLK_BACKSPACE, false)},
       {"key back down", "key back up", "key back down", "key back up"}},
      {"auto-repeat dropped",
       {key(SDLK_ESCAPE, true), key(SDLK_ESCAPE, true, true), key(SDLK_ESCAPE, false)},
       {"key back down", "key back up"}},
      {"keys without a character ignored", {key(SDLK_F1, true), key(SDLK_LSHIFT, true), key(SDLK_LSHIFT, false)}, {}},
      {"letters are letter keys, other signs type a character",
       {key(SDLK_a, true), key(SDLK_a, false), key(SDLK_MINUS, true), key(0xE9, true), key(SDLK_5, true)},
       {"key a down", "key a up", "key character down", "key character down", "key digit down"}},
      {"play keys keep their modifiers",
       {key(SDLK_UP, true, false, KMOD_LSHIFT), key(SDLK_RETURN, false), key(SDLK_KP_ENTER, false),
        key(SDLK_z, false, false, KMOD_RCTRL), key(SDLK_n, false, false, static_cast<Uint16>(KMOD_LCTRL | KMOD_LSHIFT)),
        key(SDLK_TAB, false, false, KMOD_RSHIFT), key(SDLK_SPACE, false), key(SDLK_h, false), key(SDLK_LEFT, false),
        key(SDLK_r, false, false, KMOD_LCTRL), key(SDLK_y, false, false, KMOD_LCTRL)},
       {"key up down shift", "key enter up", "key enter up", "key z up ctrl", "key n up shift ctrl", "key tab up shift",
        "key space up", "key h up", "key left up", "key r up ctrl", "key y up ctrl"}},
      {"full-screen keys stay with the window",
       {key(SDLK_F11, true), key(SDLK_F11, false), key(SDLK_RETURN, true, false, KMOD_LALT),
        key(SDLK_RETURN, false, false, KMOD_RALT)},
       {}},
      {"close button asks to quit", {window(SDL_WINDOWEVENT_CLOSE), quit()}, {"quit"}},
      {"ctrl+q asks to quit once, plain q types it",
       {key(SDLK_q, true, false, KMOD_LCTRL), key(SDLK_q, false, false, KMOD_LCTRL), key(SDLK_q, true),
        key(SDLK_q, true, false, KMOD_RCTRL)},
       {"quit", "key q down", "quit"}},
      {"minimise then restore",
       {window(SDL_WINDOWEVENT_MINIMIZED), window(SDL_WINDOWEVENT_FOCUS_LOST), window(SDL_WINDOWEVENT_RESTORED),
        window(SDL_WINDOWEVENT_FOCUS_GAINED)},
       {"background", "foreground"}},
      {"focus loss and gain keep the game running",
       {window(SDL_WINDOWEVENT_FOCUS_LOST), window(SDL_WINDOWEVENT_FOCUS_GAINED)},
       {}},
      {"hidden then shown",
       {window(SDL_WINDOWEVENT_HIDDEN), window(SDL_WINDOWEVENT_SHOWN)},
       {"background", "foreground"}},
      {"foreground without background is nothing",
       {window(SDL_WINDOWEVENT_FOCUS_GAINED), window(SDL_WINDOWEVENT_RESTORED)},
       {}},
      {"resize",
       {window(SDL_WINDOWEVENT_RESIZED, 800, 600), window(SDL_WINDOWEVENT_SIZE_CHANGED, 800, 600)},
       {"size 800x600"}},
      {"same size twice reports once",
       {window(SDL_WINDOWEVENT_SIZE_CHANGED, 640, 360), window(SDL_WINDOWEVENT_SIZE_CHANGED, 640, 360)},
       {"size 640x360"}},
      {"high-density display reports pixels",
       {down(10, 20), up(10, 20), window(SDL_WINDOWEVENT_SIZE_CHANGED, 400, 300)},
       {"touch began 20,40", "touch ended 20,40", "size 800x600"},
       2.0f},
  };
  for (const MappingCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new mapper for each case, so that a drag, a background state or a reported size from one
    // case cannot change the next.
    SdlInputMapper mapper;
    // Releases are judged against this size: x = -4 and x = 320 lie outside a width of 300 and
    // turn the end of a touch into a cancel.
    mapper.setWindowSize(300, 200);
    // Scales what comes out: with a ratio of 2 a press at 10,20 is reported at 20,40 and a size of
    // 400x300 as 800x600.
    mapper.setPixelRatio(c.pixelRatio);
    std::vector<InputEvent> out;
    for (const SDL_Event& e : c.events) mapper.translate(e, out);
    std::vector<std::string> got;
    // The events of a case are compared as one list, so a surplus event or a changed order fails
    // as much as a lost one.
    for (const InputEvent& ev : out) got.push_back(describe(ev));
    EXPECT_EQ(got, c.expected);
  }
}

TEST(SdlInputMapperTest, ResizeMovesTheEdgeThatCancelsADrag) {
  SdlInputMapper mapper;
  mapper.setWindowSize(300, 200);
  std::vector<InputEvent> out;
  // The size arrives as an event here, not through setWindowSize(), so translate() itself has to
  // move the edge. It also adds the first of the three expected outputs.
  mapper.translate(window(SDL_WINDOWEVENT_SIZE_CHANGED, 500, 400), out);
  mapper.translate(down(10, 10), out);
  mapper.translate(up(450, 350), out);  // outside the old size, inside the new one
  // ASSERT, because the next line reads the third entry.
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(describe(out[2]), "touch ended 450,350");
}

TEST(SdlInputMapperTest, ExposeResizeAndRestoreAskForARedraw) {
  // Pairs one event with the answer translate() must return for it. The return value asks for a
  // redraw and is independent of the input events written to out: a key press produces input but
  // no redraw.
  struct Case {
    SDL_Event e;
    bool redraw;
  } cases[] = {{window(SDL_WINDOWEVENT_EXPOSED), true},
               {window(SDL_WINDOWEVENT_SIZE_CHANGED, 640, 480), true},
               {window(SDL_WINDOWEVENT_RESTORED), true},
               {window(SDL_WINDOWEVENT_MOVED, 3, 4), false},
               {down(1, 1), false},
               {key(SDLK_ESCAPE, true), false}};
  for (const Case& c : cases) {
    SdlInputMapper mapper;
    mapper.setWindowSize(300, 200);
    std::vector<InputEvent> out;
    EXPECT_EQ(mapper.translate(c.e, out), c.redraw) << "event type " << c.e.type;
  }
}

// The same mapping behind the backend's queue: events pushed into SDL come
// out of pollInput.
class SdlBackendInputTest : public sdltest::OffscreenTest {};

TEST_F(SdlBackendInputTest, PushedSdlEventsComeOutOfPollInput) {
  std::vector<InputEvent> drained;
  backend_->pollInput(drained);  // whatever the window produced on creation
  // The points lie inside the fixture's 200x200 window, so the release ends the touch instead of
  // cancelling it.
  SDL_Event events[] = {down(10, 20), motion(15, 25), up(15, 25), key(SDLK_ESCAPE, false), quit()};
  for (SDL_Event& e : events) {
    // Button events are given the id of the real window; the others go out as built.
    if (e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP)
      e.button.windowID = SDL_GetWindowID(backend_->getWindow());
    // SDL_PushEvent copies the event into the queue and returns 1 when it was accepted, 0 when a
    // filter dropped it.
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  }
  std::vector<InputEvent> out;
  // A single call has to empty the queue and keep the order in which the events were pushed.
  backend_->pollInput(out);
  std::vector<std::string> got;
  for (const InputEvent& ev : out) got.push_back(describe(ev));
  // The coordinates come out unchanged, so the offscreen window has to run at a pixel ratio of 1.
  EXPECT_EQ(got, (std::vector<std::string>{"touch began 10,20", "touch moved 15,25", "touch ended 15,25", "key back up",
                                           "quit"}));
}

}  // namespace
