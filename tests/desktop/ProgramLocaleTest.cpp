// The real program under the locales a desktop hands it: the window's title
// reaches both X properties a window manager may read, whatever the
// environment's locale, and a locale that writes numbers with a decimal
// comma changes nothing the program shows or answers.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ProgramSupport.h"
#include "XServer.h"
#include "engine/resources/FileUtils.h"
#include "support/TempDir.h"

namespace {

using programtest::Launch;
using programtest::Program;
using programtest::XServer;

constexpr const char* kCommaLocale = "de_DE.UTF-8";

bool localeInstalled(const char* name) {
  locale_t l = newlocale(LC_ALL_MASK, name, static_cast<locale_t>(nullptr));
  if (l == static_cast<locale_t>(nullptr)) return false;
  freelocale(l);
  return true;
}

// A command's standard output, or "" when it could not run.
std::string output(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char chunk[4096];
  size_t n = 0;
  while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0) out.append(chunk, n);
  pclose(pipe);
  return out;
}

// The program's window on `display`, found by its class, or "".
std::string programWindow(const std::string& display) {
  const std::string tree = output("DISPLAY=" + display + " xwininfo -root -tree 2>/dev/null");
  for (const std::string& line : programtest::linesOf(tree)) {
    if (line.find("\"org.freecell.FreeCell\"") == std::string::npos) continue;
    const size_t start = line.find("0x");
    if (start != std::string::npos) return line.substr(start, line.find(' ', start) - start);
  }
  return "";
}

// What xprop prints of the two title properties, read as UTF-8.
std::string titleProperties(const std::string& display, const std::string& window) {
  return output("DISPLAY=" + display + " LC_ALL=C.UTF-8 xprop -id " + window + " _NET_WM_NAME WM_NAME 2>/dev/null");
}

TEST(ProgramLocaleTest, TheTitleNamesTheDealInBothTitlePropertiesUnderAnyLocale) {
  if (programtest::programPath().empty()) GTEST_SKIP() << "no freecell program beside the tests";
  if (std::system("command -v xprop >/dev/null 2>&1 && command -v xwininfo >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "no xprop or xwininfo to read the title with";
  }
  const XServer server;
  if (server.display().empty()) GTEST_SKIP() << "no Xvfb to open a window on";
  const harness::TempDir dir;
  struct Case {
    const char* locale;
    std::vector<std::string> language;
    const char* dealTitle;
  };
  const Case cases[] = {
      {"C", {"--lang", "en"}, "FreeCell — Deal 617"},
      {"C.UTF-8", {"--lang", "en"}, "FreeCell — Deal 617"},
      {"C.UTF-8", {"--lang", "zh", "--country", "CN"}, "FreeCell — 牌局 617"},
      {kCommaLocale, {"--lang", "zh", "--country", "TW"}, "FreeCell — 牌局 617"},
  };
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.locale) + " " + c.language[1]);
    if (!localeInstalled(c.locale)) continue;
    Launch launch;
    launch.args = {"--automation", "--data-dir", dir / std::to_string(run++), "--deal", "617"};
    launch.args.insert(launch.args.end(), c.language.begin(), c.language.end());
    launch.env = {"DISPLAY=" + server.display(), "SDL_VIDEODRIVER=x11", std::string("LC_ALL=") + c.locale};
    Program program(launch);
    ASSERT_EQ(program.call({{"cmd", "advance"}, {"seconds", 4.0}})["ok"], true);
    const std::string window = programWindow(server.display());
    ASSERT_FALSE(window.empty()) << "no window of the program's class";
    const std::string numbered = titleProperties(server.display(), window);
    EXPECT_NE(numbered.find(std::string("_NET_WM_NAME(UTF8_STRING) = \"") + c.dealTitle + "\""), std::string::npos)
        << numbered;
    // WM_NAME in a type that says how to read it: COMPOUND_TEXT, or STRING
    // where Latin-1 holds the title.
    EXPECT_NE(numbered.find(std::string(" = \"") + c.dealTitle + "\"\n", numbered.find("WM_NAME(")), std::string::npos)
        << numbered;

    // A shuffled deal names no number.
    program.call({{"cmd", "host"}, {"entry", "FullAdvFun"}, {"args", {1}}});
    program.call({{"cmd", "advance"}, {"seconds", 1.0}});
    const std::string shuffled = titleProperties(server.display(), window);
    EXPECT_NE(shuffled.find("_NET_WM_NAME(UTF8_STRING) = \"FreeCell\"\n"), std::string::npos) << shuffled;
    EXPECT_NE(shuffled.find("WM_NAME(STRING) = \"FreeCell\"\n"), std::string::npos) << shuffled;
    program.call({{"cmd", "quit"}});
  }
  EXPECT_GE(run, 3);
}

// One scripted session: a move (so the statistics have a game to divide
// by), the settings and statistics pages, and what the program answered and
// showed on the way.
struct Session {
  std::vector<nlohmann::json> answers;
  nlohmann::json state;             // with the statistics page open
  std::vector<uint8_t> statistics;  // its screenshot, as a file
};

Session playUnder(const std::string& locale, const harness::TempDir& dir) {
  Session session;
  Launch launch;
  launch.args = {"--automation", "--headless", "--data-dir", dir / locale, "--deal", "617", "--lang", "en"};
  launch.env = {"SDL_VIDEODRIVER=offscreen", "LC_ALL=" + locale};
  Program program(launch);
  auto call = [&](const nlohmann::json& cmd) {
    const nlohmann::json answer = program.call(cmd);
    session.answers.push_back(answer);
    return answer;
  };
  call({{"cmd", "advance"}, {"seconds", 6.0}});
  // The wide window's width in design units has a fraction.
  call({{"cmd", "resize"}, {"width", 2560}, {"height", 1080}});
  call({{"cmd", "advance"}, {"seconds", 0.5}});
  nlohmann::json state = program.call({{"cmd", "state"}});
  const nlohmann::json box = state["move"][7]["cards"].back()["box"];
  call({{"cmd", "tap"},
        {"x", box[0].get<double>() + box[2].get<double>() / 2},
        {"y", box[1].get<double>() + box[3].get<double>() / 2}});
  call({{"cmd", "advance"}, {"seconds", 1.0}});
  for (const char* name : {"seting", "btn_count"}) {
    const nlohmann::json found = program.call({{"cmd", "find"}, {"name", name}});
    const nlohmann::json b = found["box"];
    if (!b.is_array()) return session;
    call({{"cmd", "tap"},
          {"x", b[0].get<double>() + b[2].get<double>() / 2},
          {"y", b[1].get<double>() + b[3].get<double>() / 2}});
    call({{"cmd", "advance"}, {"seconds", 1.0}});
  }
  state = program.call({{"cmd", "state"}});
  // The solver's answer comes in real time: the one thing that may differ.
  state.erase("solvable");
  session.state = state;
  const std::string shot = dir / (locale + ".png");
  call({{"cmd", "screenshot"}, {"path", shot}});
  program.call({{"cmd", "quit"}});
  if (auto bytes = engine::FileUtils::getInstance().getDataFromFile(shot)) session.statistics = std::move(*bytes);
  return session;
}

TEST(ProgramLocaleTest, ACommaDecimalLocaleChangesNothingShownOrAnswered) {
  if (programtest::programPath().empty()) GTEST_SKIP() << "no freecell program beside the tests";
  if (!localeInstalled(kCommaLocale)) GTEST_SKIP() << kCommaLocale << " is not installed";
  const harness::TempDir dir;
  const Session plain = playUnder("C", dir);
  const Session comma = playUnder(kCommaLocale, dir);
  ASSERT_FALSE(plain.statistics.empty());
  ASSERT_EQ(plain.answers.size(), comma.answers.size());
  for (size_t i = 0; i < plain.answers.size(); ++i) EXPECT_EQ(plain.answers[i], comma.answers[i]) << "answer " << i;
  EXPECT_EQ(plain.state["dialogs"], nlohmann::json::array({"StatisticsDialog"}));
  EXPECT_EQ(plain.state, comma.state);
  // The win rate is printed with a decimal point: the same picture.
  EXPECT_TRUE(plain.statistics == comma.statistics) << "the statistics page differs";
}

// The desktop's locale variables choose the game's language as gettext
// reads them, from the variables alone: none of these locales but German is
// installed here, and each still speaks its language.
TEST(ProgramLocaleTest, TheLocaleVariablesChooseTheLanguageWhetherOrNotTheLocaleIsInstalled) {
  if (programtest::programPath().empty()) GTEST_SKIP() << "no freecell program beside the tests";
  const harness::TempDir dir;
  const struct {
    std::vector<std::string> env;  // LC_ALL, LC_MESSAGES, LANG, LANGUAGE
    std::vector<std::string> args;
    const char* score;
    const char* time;
  } cases[] = {
      {{"", "", "ru_RU.UTF-8", ""}, {}, "Очки 0", "Время 00:00"},
      {{"ja_JP.UTF-8", "", "de_DE.UTF-8", ""}, {}, "スコア 0", "時間 00:00"},
      {{"", "ko_KR.UTF-8", "de_DE.UTF-8", ""}, {}, "점수 0", "시간 00:00"},
      {{"", "", "de_DE.UTF-8", ""}, {}, "Punkte 0", "Zeit 00:00"},
      {{"", "", "pt_PT.UTF-8", ""}, {}, "Pontos 0", "Tempo 00:00"},
      {{"", "", "zh_TW.UTF-8", ""}, {}, "得分 0", "時間 00:00"},
      {{"", "", "zh_CN.UTF-8", ""}, {}, "得分 0", "时间 00:00"},
      {{"", "", "sv_SE.UTF-8", ""}, {}, "Score 0", "Time 00:00"},
      {{"", "", "en_US.UTF-8", "eo:pl:de"}, {}, "Wynik 0", "Czas 00:00"},
      {{"C", "", "de_DE.UTF-8", "uk"}, {}, "Score 0", "Time 00:00"},
      {{"", "", "ru_RU.UTF-8", ""}, {"--lang", "tr"}, "Puan 0", "Süre 00:00"},
  };
  int run = 0;
  for (const auto& c : cases) {
    const std::string where =
        "LC_ALL=" + c.env[0] + " LC_MESSAGES=" + c.env[1] + " LANG=" + c.env[2] + " LANGUAGE=" + c.env[3];
    SCOPED_TRACE(where);
    Launch launch;
    launch.args = {"--automation", "--headless", "--data-dir", dir / std::to_string(run++)};
    launch.args.insert(launch.args.end(), c.args.begin(), c.args.end());
    launch.env = {"SDL_VIDEODRIVER=offscreen", "LC_ALL=" + c.env[0], "LC_MESSAGES=" + c.env[1], "LANG=" + c.env[2],
                  "LANGUAGE=" + c.env[3]};
    Program program(launch);
    ASSERT_EQ(program.call({{"cmd", "advance"}, {"seconds", 4.0}})["ok"], true);
    const nlohmann::json labels = program.call({{"cmd", "state"}})["labels"];
    EXPECT_EQ(labels["score"], c.score);
    EXPECT_EQ(labels["time"], c.time);
    program.call({{"cmd", "quit"}});
  }
}

}  // namespace
