#include <gtest/gtest.h>

#include "desktop/Automation.h"

namespace {

// Records every driver call as a line of text, with time folded in.
class FakeDriver : public desktop::AutomationDriver {
 public:
  void advance(double s) override { clock += s; }
  void touch(engine::TouchPhase p, engine::Vec2 at) override {
    static const char* names[] = {"began", "moved", "ended", "cancelled"};
    calls.push_back(std::string(names[static_cast<int>(p)]) + " " + std::to_string(static_cast<int>(at.x)) +
                    "," + std::to_string(static_cast<int>(at.y)));
  }
  void backKey() override { calls.push_back("back"); }
  void key(engine::KeyCode k, unsigned mods) override {
    calls.push_back("key " + std::to_string(static_cast<int>(k)) + " mods " + std::to_string(mods));
  }
  void resize(int w, int h) override { calls.push_back("resize " + std::to_string(w) + "x" + std::to_string(h)); }
  void background() override { calls.push_back("background"); }
  void foreground() override { calls.push_back("foreground"); }
  nlohmann::json state() override { return {{"gameState", 3}}; }
  nlohmann::json find(const std::string& name, const std::string& under) override {
    calls.push_back("find " + name + (under.empty() ? "" : " under " + under));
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

  std::vector<std::string> calls;
  double clock = 0;
};

nlohmann::json answer(desktop::AutomationSession& s, const std::string& line) {
  return nlohmann::json::parse(s.handleLine(line));
}

TEST(Automation, CommandsReachTheDriverInOrder) {
  FakeDriver d;
  desktop::AutomationSession s(d);
  EXPECT_TRUE(answer(s, R"({"cmd":"tap","x":640,"y":360})")["ok"]);
  EXPECT_TRUE(answer(s, R"({"cmd":"drag","from":[0,0],"to":[100,50],"steps":2})")["ok"]);
  EXPECT_TRUE(answer(s, R"({"cmd":"key","key":"back"})")["ok"]);
  EXPECT_TRUE(answer(s, R"({"cmd":"key","key":"up","mods":["shift"]})")["ok"]);
  EXPECT_TRUE(answer(s, R"({"cmd":"key","key":"z","mods":["ctrl","alt"]})")["ok"]);
  EXPECT_TRUE(answer(s, R"({"cmd":"resize","width":1920,"height":1080})")["ok"]);
  EXPECT_TRUE(answer(s, R"({"cmd":"touch","phase":"cancelled","x":1,"y":2})")["ok"]);
  const std::vector<std::string> expected = {
      "began 640,360", "ended 640,360", "began 0,0", "moved 50,25", "moved 100,50", "ended 100,50",
      "back", "key 5 mods 1", "key 12 mods 6", "resize 1920x1080", "cancelled 1,2"};
  EXPECT_EQ(d.calls, expected);
  // Each input step ran one frame: 2 (tap) + 4 (drag) + 1 + 1 + 1 + 1 + 1.
  EXPECT_NEAR(d.clock, 11.0 / 60.0, 1e-9);

  const nlohmann::json st = answer(s, R"({"cmd":"state"})");
  EXPECT_EQ(st["ok"], true);
  EXPECT_EQ(st["gameState"], 3);
  EXPECT_TRUE(answer(s, R"({"cmd":"advance","seconds":1.5})")["ok"]);
  EXPECT_NEAR(d.clock, 11.0 / 60.0 + 1.5, 1e-9);
  EXPECT_FALSE(s.quitRequested());
  EXPECT_TRUE(answer(s, R"({"cmd":"quit"})")["ok"]);
  EXPECT_TRUE(s.quitRequested());
}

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

TEST(Automation, FindAnswersTheDriversLookupWithOk) {
  FakeDriver d;
  desktop::AutomationSession s(d);
  const nlohmann::json found = answer(s, R"({"cmd":"find","name":"btn_use","under":"ExitDialog"})");
  EXPECT_EQ(found["ok"], true);
  EXPECT_EQ(found["found"], true);
  const nlohmann::json missing = answer(s, R"({"cmd":"find","name":"nothing"})");
  EXPECT_EQ(missing["ok"], true);
  EXPECT_EQ(missing["found"], false);
  EXPECT_EQ(d.calls, (std::vector<std::string>{"find btn_use under ExitDialog", "find nothing"}));
  for (const char* bad : {R"({"cmd":"find"})", R"({"cmd":"find","name":""})", R"({"cmd":"find","name":"a","under":3})"}) {
    EXPECT_EQ(answer(s, bad)["ok"], false) << bad;
  }
  EXPECT_EQ(d.calls.size(), 2u);
}

TEST(Automation, ScreenshotFailureIsReportedNotHidden) {
  FakeDriver d;
  desktop::AutomationSession s(d);
  const nlohmann::json a = answer(s, R"({"cmd":"screenshot","path":"fail.png"})");
  EXPECT_EQ(a["ok"], false);
  EXPECT_EQ(a["error"], "no renderer");
  EXPECT_EQ(answer(s, R"({"cmd":"screenshot","path":"a.png"})")["ok"], true);
}

}  // namespace
