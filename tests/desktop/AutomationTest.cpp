/*
 * Feeds single JSON lines to desktop::AutomationSession and checks the replies, with a recording
 * driver in place of the game. The driver writes its calls down as strings and adds up the time it
 * is given, so a test can compare what was called, in what order, and how many frames of 1/60
 * second went by. answer() takes a line through the session and parses the reply. The tests for
 * bad commands and host calls make driver and session anew for each line, so nothing carries over.
 */
#include <gtest/gtest.h>

#include "desktop/Automation.h"

namespace {

// Records every driver call as a line of text, with time folded in.
class FakeDriver : public desktop::AutomationDriver {
 public:
  // Leaves no entry in calls, so the frames a command runs are checked through clock and stay out
  // of the expected lists.
  void advance(double s) override { clock += s; }
  void touch(engine::TouchPhase p, engine::Vec2 at) override {
    // Indexed by the enum's value, so the names must stand in the order of engine::TouchPhase, and
    // a new phase needs a name here.
    static const char* names[] = {"began", "moved", "ended", "cancelled"};
    // Coordinates are cut to whole numbers, so 50.7 would be recorded as 50.
    calls.push_back(std::string(names[static_cast<int>(p)]) + " " + std::to_string(static_cast<int>(at.x)) + "," +
                    std::to_string(static_cast<int>(at.y)));
  }
  void backKey() override { calls.push_back("back"); }
  // Recorded apart from key(), which shows which of the two calls the session chose: "7" must
  // arrive here and not as a KeyCode.
  void digitKey(int digit, unsigned mods) override {
    calls.push_back("digit " + std::to_string(digit) + " mods " + std::to_string(mods));
  }
  void key(engine::KeyCode k, unsigned mods) override {
    calls.push_back("key " + std::to_string(static_cast<int>(k)) + " mods " + std::to_string(mods));
  }
  void resize(int w, int h) override { calls.push_back("resize " + std::to_string(w) + "x" + std::to_string(h)); }
  void background() override { calls.push_back("background"); }
  void foreground() override { calls.push_back("foreground"); }
  void dropFile(const std::string& path) override { calls.push_back("drop " + path); }
  // Accepts whatever it gets, so a refused deal in a test comes from the session's own checks.
  bool deal(const std::vector<std::pair<int, int>>& deck, std::string&) override {
    decks.push_back(deck);
    return true;
  }
  nlohmann::json state() override { return {{"gameState", 3}}; }
  // The words for under and shownOnly are added just when these are set, so a recorded line also
  // proves the defaults: a bare "find nothing" means an empty under and shownOnly false.
  nlohmann::json find(const std::string& name, const std::string& under, bool shownOnly) override {
    calls.push_back("find " + name + (under.empty() ? "" : " under " + under) + (shownOnly ? " shown" : ""));
    return {{"found", name == "btn_use"}};
  }
  bool screenshot(const std::string& path, std::string& error) override {
    if (path == "fail.png") {
      error = "no renderer";
      return false;
    }
    calls.push_back("shot " + path);
    return true;
  }
  void quit() override { calls.push_back("quit"); }
  // Puts the type before the value, so that 75 passed as int and as float can be told apart.
  // std::to_string prints floats with six decimals, hence "float 75.000000".
  void hostEntry(const std::string& entry, const std::vector<HostArg>& args) override {
    std::string call = "host " + entry;
    for (const HostArg& a : args) {
      if (const int* i = std::get_if<int>(&a)) call += " int " + std::to_string(*i);
      if (const float* f = std::get_if<float>(&a)) call += " float " + std::to_string(*f);
      if (const std::string* t = std::get_if<std::string>(&a)) call += " text '" + *t + "'";
    }
    calls.push_back(call);
  }

  std::vector<std::string> calls;
  std::vector<std::vector<std::pair<int, int>>> decks;
  double clock = 0;
};

// parse throws on text that isn't JSON, so a malformed reply fails the test even where a single
// field is looked at.
nlohmann::json answer(desktop::AutomationSession& s, const std::string& line) {
  return nlohmann::json::parse(s.handleLine(line));
}

TEST(Automation, CommandsReachTheDriverInOrder) {
  FakeDriver d;
  desktop::AutomationSession s(d);
  EXPECT_TRUE(answer(s, R"({"cmd":"tap","x":640,"y":360})")["ok"]);
  // Two steps cut the way into halves: began at 0,0, moved to 50,25 and to 100,50, then ended at
  // 100,50. That makes four calls and four frames.
  EXPECT_TRUE(answer(s, R"({"cmd":"drag","from":[0,0],"to":[100,50],"steps":2})")["ok"]);
  EXPECT_TRUE(answer(s, R"({"cmd":"key","key":"back"})")["ok"]);
  EXPECT_TRUE(answer(s, R"({"cmd":"key","key":"up","mods":["shift"]})")["ok"]);
  // Modifiers add up as bits: shift alone arrives as 1 and ctrl alone as 2, so ctrl with alt gives
  // 6, alt being worth 4.
  EXPECT_TRUE(answer(s, R"({"cmd":"key","key":"z","mods":["ctrl","alt"]})")["ok"]);
  EXPECT_TRUE(answer(s, R"({"cmd":"key","key":"g","mods":["ctrl"]})")["ok"]);
  EXPECT_TRUE(answer(s, R"({"cmd":"key","key":"7"})")["ok"]);
  EXPECT_TRUE(answer(s, R"({"cmd":"resize","width":1920,"height":1080})")["ok"]);
  EXPECT_TRUE(answer(s, R"({"cmd":"touch","phase":"cancelled","x":1,"y":2})")["ok"]);
  EXPECT_TRUE(answer(s, R"({"cmd":"drop","path":"/tmp/my photo.jpg"})")["ok"]);
  // The refused drop must leave neither a call nor a frame: the list below holds one drop, and the
  // clock stays at 14 frames.
  EXPECT_FALSE(answer(s, R"({"cmd":"drop","path":""})")["ok"]);
  const std::vector<std::string> expected = {"began 640,360",
                                             "ended 640,360",
                                             "began 0,0",
                                             "moved 50,25",
                                             "moved 100,50",
                                             "ended 100,50",
                                             "back",
                                             "key " + std::to_string(static_cast<int>(engine::KeyCode::Up)) + " mods 1",
                                             "key " + std::to_string(static_cast<int>(engine::KeyCode::Z)) + " mods 6",
                                             "key " + std::to_string(static_cast<int>(engine::KeyCode::G)) + " mods 2",
                                             "digit 7 mods 0",
                                             "resize 1920x1080",
                                             "cancelled 1,2",
                                             "drop /tmp/my photo.jpg"};
  EXPECT_EQ(d.calls, expected);
  // Each input step ran one frame: 2 (tap) + 4 (drag) + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1.
  EXPECT_NEAR(d.clock, 14.0 / 60.0, 1e-9);

  const nlohmann::json st = answer(s, R"({"cmd":"state"})");
  EXPECT_EQ(st["ok"], true);
  EXPECT_EQ(st["gameState"], 3);
  EXPECT_TRUE(answer(s, R"({"cmd":"advance","seconds":1.5})")["ok"]);
  EXPECT_NEAR(d.clock, 14.0 / 60.0 + 1.5, 1e-9);
  EXPECT_FALSE(s.quitRequested());
  EXPECT_TRUE(answer(s, R"({"cmd":"quit"})")["ok"]);
  EXPECT_TRUE(s.quitRequested());
}

// A line has to be checked as a whole before the first driver call. If a tap without y or a drag
// with a bad end point had already sent its began, the game would be left with a touch that never
// ends.
TEST(Automation, BadCommandsAnswerAnErrorAndChangeNothing) {
  const char* bad[] = {
      "",
      "not json",
      "[1,2]",
      R"({"x":1})",
      R"({"cmd":"fly"})",
      R"({"cmd":"advance"})",
      R"({"cmd":"advance","seconds":-1})",
      R"({"cmd":"advance","seconds":"1"})",
      R"({"cmd":"touch","phase":"hover","x":1,"y":1})",
      R"({"cmd":"tap","x":1})",
      R"({"cmd":"drag","from":[0],"to":[1,1]})",
      R"({"cmd":"drag","from":[0,0],"to":[1,1],"steps":0})",
      R"({"cmd":"drag","from":[0,0],"to":[1,1],"steps":2.5})",
      R"({"cmd":"key","key":"menu"})",
      R"({"cmd":"key","key":"left","mods":["meta"]})",
      R"({"cmd":"key","key":"left","mods":"shift"})",
      R"({"cmd":"key","key":5})",
      R"({"cmd":"resize","width":0,"height":100})",
      R"({"cmd":"screenshot"})",
      // Beyond the float range: no cast may be attempted.
      R"({"cmd":"tap","x":1e300,"y":1})",
      R"({"cmd":"touch","phase":"began","x":1,"y":-3.5e38})",
      R"({"cmd":"drag","from":[0,0],"to":[1e39,1]})",
      R"({"cmd":"drag","from":[0,-1e308],"to":[1,1]})",
      R"({"cmd":"host"})",
      R"({"cmd":"host","entry":"Gameover","args":[1]})",
      R"({"cmd":"host","entry":"gameexit","args":[1]})",
      R"({"cmd":"host","entry":"Gameexit"})",
      R"({"cmd":"host","entry":"Gameexit","args":[1,2]})",
      R"({"cmd":"host","entry":"Gameexit","args":1})",
      R"({"cmd":"host","entry":"Gameexit","args":["1"]})",
      R"({"cmd":"host","entry":"FullAdvFun","args":[1.5]})",
      R"({"cmd":"host","entry":"FullAdvFun","args":[3000000000]})",
      R"({"cmd":"host","entry":"BannerShow","args":[-1]})",
      R"({"cmd":"host","entry":"BannerShow","args":[1e300]})",
      R"({"cmd":"host","entry":"BannerShow","args":[]})",
      R"({"cmd":"host","entry":"BannerHide","args":[0]})",
      R"({"cmd":"host","entry":"ImageByPhoteComplete","args":[7]})",
      R"({"cmd":"host","entry":"GameShow","args":{}})",
  };
  for (const char* line : bad) {
    FakeDriver d;
    desktop::AutomationSession s(d);
    const nlohmann::json a = answer(s, line);
    EXPECT_EQ(a["ok"], false) << line;
    EXPECT_TRUE(a["error"].is_string() && !a["error"].get<std::string>().empty()) << line;
    EXPECT_TRUE(d.calls.empty()) << line;
    EXPECT_EQ(d.clock, 0) << line;
  }
}

TEST(Automation, HostCommandCallsTheEntryPointWithTypedArgumentsThenRunsAFrame) {
  // The entry decides the type of its argument: BannerShow gets a float from 120.0 and from the
  // whole number 75, while FullAdvFun takes an int and refuses 1.5 in the test above. The sign
  // depends on the entry too, as -1 is fine for FullAdvFun but not for BannerShow. For BannerHide,
  // leaving args out means the same as an empty list.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"cmd":"host","entry":"Gameexit","args":[2]})", "host Gameexit int 2"},
      {R"({"cmd":"host","entry":"ImageByPhoteComplete","args":["/tmp/a b.jpg"]})",
       "host ImageByPhoteComplete text '/tmp/a b.jpg'"},
      {R"({"cmd":"host","entry":"ImageByPhoteComplete","args":[""]})", "host ImageByPhoteComplete text ''"},
      {R"({"cmd":"host","entry":"BannerShow","args":[120.0]})", "host BannerShow float 120.000000"},
      {R"({"cmd":"host","entry":"BannerShow","args":[75]})", "host BannerShow float 75.000000"},
      {R"({"cmd":"host","entry":"BannerHide","args":[]})", "host BannerHide"},
      {R"({"cmd":"host","entry":"BannerHide"})", "host BannerHide"},
      {R"({"cmd":"host","entry":"FullAdvFun","args":[3]})", "host FullAdvFun int 3"},
      {R"({"cmd":"host","entry":"FullAdvFun","args":[-1]})", "host FullAdvFun int -1"},
      {R"({"cmd":"host","entry":"GameShow"})", "host GameShow"},
  };
  for (const auto& [line, call] : cases) {
    FakeDriver d;
    desktop::AutomationSession s(d);
    // Compares the whole object, so a reply with an extra field fails too.
    EXPECT_EQ(answer(s, line), (nlohmann::json{{"ok", true}})) << line;
    EXPECT_EQ(d.calls, std::vector<std::string>{call}) << line;
    EXPECT_NEAR(d.clock, 1.0 / 60.0, 1e-9) << line;
  }
}

// ok says that the command was understood, found whether the driver has a match, so looking up a
// name that isn't there is still a successful command.
TEST(Automation, FindAnswersTheDriversLookupWithOk) {
  FakeDriver d;
  desktop::AutomationSession s(d);
  const nlohmann::json found = answer(s, R"({"cmd":"find","name":"btn_use","under":"ExitDialog"})");
  EXPECT_EQ(found["ok"], true);
  EXPECT_EQ(found["found"], true);
  const nlohmann::json missing = answer(s, R"({"cmd":"find","name":"nothing"})");
  EXPECT_EQ(missing["ok"], true);
  EXPECT_EQ(missing["found"], false);
  EXPECT_EQ(answer(s, R"({"cmd":"find","name":"add","shown":true})")["ok"], true);
  EXPECT_EQ(d.calls, (std::vector<std::string>{"find btn_use under ExitDialog", "find nothing", "find add shown"}));
  for (const char* bad : {R"({"cmd":"find"})", R"({"cmd":"find","name":""})", R"({"cmd":"find","name":"a","under":3})",
                          R"({"cmd":"find","name":"a","shown":"yes"})"}) {
    EXPECT_EQ(answer(s, bad)["ok"], false) << bad;
  }
  // Still three, as the four bad lines were turned away before reaching the driver's find().
  EXPECT_EQ(d.calls.size(), 3u);
}

// The driver's false return becomes ok false with its error text unchanged, and the second shot
// shows that the session goes on working after a failure.
TEST(Automation, ScreenshotFailureIsReportedNotHidden) {
  FakeDriver d;
  desktop::AutomationSession s(d);
  const nlohmann::json a = answer(s, R"({"cmd":"screenshot","path":"fail.png"})");
  EXPECT_EQ(a["ok"], false);
  EXPECT_EQ(a["error"], "no renderer");
  EXPECT_EQ(answer(s, R"({"cmd":"screenshot","path":"a.png"})")["ok"], true);
}

// Columns of a whole deck: column c (0-based) gets the cards whose index i
// has i % 8 == c, bottom first.
nlohmann::json fullColumns() {
  nlohmann::json columns = nlohmann::json::array();
  for (int c = 0; c < 8; ++c) columns.push_back(nlohmann::json::array());
  // Goes through the deck face by face, with suits 1 to 4 in each: i = 0 puts {1,1} into column 0,
  // i = 8 puts {3,1} on top of it, and i = 51 puts {13,4} into column 3. As 52 = 6 * 8 + 4,
  // columns 0 to 3 get seven cards and the others six.
  for (int i = 0; i < 52; ++i) columns[static_cast<size_t>(i % 8)].push_back({i / 4 + 1, i % 4 + 1});
  return columns;
}

TEST(Automation, DealTakesEightColumnsAsTheDealLaysThem) {
  FakeDriver d;
  desktop::AutomationSession s(d);
  const nlohmann::json columns = fullColumns();
  ASSERT_EQ(answer(s, nlohmann::json{{"cmd", "deal"}, {"columns", columns}}.dump())["ok"], true);
  ASSERT_EQ(d.decks.size(), 1u);
  const auto& deck = d.decks[0];
  ASSERT_EQ(deck.size(), 52u);
  // The deal's first step takes the last entry into column 1's bottom row,
  // its ninth the entry 43 into column 1's second row.
  EXPECT_EQ(deck[51], std::make_pair(1, 1));
  // Card i of fullColumns() belongs at entry 51 - i, since the deal takes cards from the end of
  // the deck: i = 8 is found at 43 and i = 51 at 0.
  EXPECT_EQ(deck[43], std::make_pair(3, 1));
  EXPECT_EQ(deck[0], std::make_pair(13, 4));

  nlohmann::json twice = columns;
  // Replaces the top card of the last column, i = 47 or {12,4}, with the ace from column 0. All
  // column lengths stay right, so counting cards isn't enough to refuse this deal.
  twice[7][5] = columns[0][0];
  nlohmann::json shortColumn = columns;
  shortColumn[0].erase(0);
  nlohmann::json badSuit = columns;
  // Face 5 is valid, while suit 5 is one past the last.
  badSuit[2][1] = {5, 5};
  // The ace of spades (column 1's bottom card) written with numbers that a
  // cast to 32 bits would wrap back to 1.
  auto aceOfSpadesAs = [&columns](const nlohmann::json& card) {
    nlohmann::json c = columns;
    c[0][0] = card;
    return c;
  };
  // These are 1 - 2^32, 2^32 + 1, 1 - 2^32 and 2^64 - 2^32 + 1, each equal to 1 modulo 2^32. The
  // last doesn't fit a signed 64-bit integer, so the JSON library holds it as unsigned, and the
  // range check has to cope with both kinds.
  const nlohmann::json wide[] = {aceOfSpadesAs(nlohmann::json::parse("[-4294967295,1]")),
                                 aceOfSpadesAs(nlohmann::json::parse("[4294967297,1]")),
                                 aceOfSpadesAs(nlohmann::json::parse("[1,-4294967295]")),
                                 aceOfSpadesAs(nlohmann::json::parse("[1,18446744069414584321]"))};
  for (const nlohmann::json& bad :
       {twice, shortColumn, badSuit, nlohmann::json::array(), wide[0], wide[1], wide[2], wide[3]}) {
    const nlohmann::json a = answer(s, nlohmann::json{{"cmd", "deal"}, {"columns", bad}}.dump());
    EXPECT_EQ(a["ok"], false) << bad.dump();
  }
  // The one deck is the good deal from the start: no bad one got as far as the driver.
  EXPECT_EQ(d.decks.size(), 1u);
}

}  // namespace
