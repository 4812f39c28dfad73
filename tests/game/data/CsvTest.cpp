/*
 * Checks the csv helpers as plain functions, then the table manager on real files. The fixture
 * builds a temporary asset root, and its tests write their tables there before they first ask for
 * the manager, so what is loaded is what the test wrote. Rows are read by position, with two
 * header lines skipped. Text lookups depend on the language and country the host bridge reports at
 * the moment of the call, so one loaded table can be asked again under many languages. Tearing
 * down destroys the singletons, which would otherwise carry one test's tables into the next.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/base/Log.h"
#include "engine/resources/FileUtils.h"
#include "game/app/GameApp.h"
#include "game/data/CsvHelpers.h"
#include "game/data/swCsvMgr.h"
#include "game/host/HostBridge.h"
#include "support/LogCapture.h"

namespace {

struct SplitCase {
  const char* text;
  std::vector<std::string> pieces;
};

// The number of pieces is the number of separators plus one: "a,b," has two commas and gives three
// pieces, and an empty text still gives one empty piece. Column positions in a row depend on this.
// Blanks around a piece are kept.
TEST(CsvHelpers, SplitStringKeepsEmptyPieces) {
  const SplitCase cases[] = {
      {"a,b", {"a", "b"}}, {"a,,b", {"a", "", "b"}}, {"a,b,", {"a", "b", ""}},
      {"", {""}},          {",", {"", ""}},          {" a , b", {" a ", " b"}},
  };
  for (const auto& c : cases) {
    // The old content shows that the result replaces what the vector held instead of being
    // appended to it.
    std::vector<std::string> out{"stale"};
    SplitString(c.text, ',', out);
    EXPECT_EQ(out, c.pieces) << '"' << c.text << '"';
  }
}

TEST(CsvHelpers, NumbersAndPoints) {
  // Leading blanks are skipped and reading stops at the first character that cannot belong to the
  // number; a text with no number at its start gives 0.
  EXPECT_EQ(StringToInt("  -42abc"), -42);
  EXPECT_EQ(StringToInt("x1"), 0);
  EXPECT_EQ(StringToInt("99999999999"), INT_MAX);  // clamped, not undefined
  // The exponent counts, so 3.5e1 is 35, and the trailing x is dropped.
  EXPECT_FLOAT_EQ(StringToFloat("3.5e1x"), 35.0f);

  std::vector<int> ints{7};
  // An empty or unreadable piece becomes 0 instead of being left out, so the 5 keeps its index 4.
  // The 7 from before is gone.
  StringToIntVec("1|2||x|5", '|', ints);
  EXPECT_EQ(ints, (std::vector<int>{1, 2, 0, 0, 5}));

  // Starting from 9, 9 makes it visible that an empty text resets both coordinates.
  engine::Vec2 p(9, 9);
  StringToPoint("", p);
  EXPECT_EQ(p, engine::Vec2(0, 0));
  StringToPoint("3.5|4", p);
  EXPECT_EQ(p, engine::Vec2(3.5f, 4));
  // A missing second number gives 0; the 4 from the previous parse must not survive.
  StringToPoint("6", p);
  EXPECT_EQ(p, engine::Vec2(6, 0));
}

// The last argument is the size of the output buffer with its terminator, so 4 leaves room for
// three characters. The returned pointer is where the next call has to start, which is how a
// caller walks through the buffer.
TEST(CsvHelpers, GetLineFromBufferCutsLongLinesAndCarriageReturns) {
  const std::string data = "abc\r\ndefgh\nxy";
  char out[4];
  const char* end = data.data() + data.size();
  // Offsets in the 13 bytes: this call stops at 3, the next passes the line feed to 5, "def" ends
  // at 8, "gh" and its line feed at 11, and "xy" at 13, the end.
  const char* pos = swCsvMgr::GetLineFromBuffer(out, data.data(), end, 4);
  EXPECT_STREQ(out, "abc");  // 3 characters fill the buffer; "\r\n" remains
  pos = swCsvMgr::GetLineFromBuffer(out, pos, end, 4);
  EXPECT_STREQ(out, "");  // the remainder "\r" is its own (empty) line
  pos = swCsvMgr::GetLineFromBuffer(out, pos, end, 4);
  EXPECT_STREQ(out, "def");
  pos = swCsvMgr::GetLineFromBuffer(out, pos, end, 4);
  EXPECT_STREQ(out, "gh");
  pos = swCsvMgr::GetLineFromBuffer(out, pos, end, 4);
  EXPECT_STREQ(out, "xy");
  EXPECT_EQ(pos, end);
  // At the end the position stays put and the text is empty. An empty line also gives an empty
  // text, so a reading loop has to watch the position, not the text.
  EXPECT_EQ(swCsvMgr::GetLineFromBuffer(out, pos, end, 4), end);
  EXPECT_STREQ(out, "");
}

// Writes a csv folder in a temporary asset root and points the search path at it.
class CsvTables : public ::testing::Test {
 protected:
  // The test's name is part of the folder name, so two tests of this fixture do not write into the
  // same folder.
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() /
            ("csvtest-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(root_ / "csv");
    // The search path is the root, not its csv folder, because the tables are opened under names
    // such as "csv/desktopstyle.csv".
    engine::FileUtils::getInstance().setSearchPaths({root_.string()});
    // The language table asks the host for the device's language and
    // country through the application, as it does when the game runs.
    GameApp::followHostLocale();
  }
  void TearDown() override {
    // The manager has to go, or the next test would get the tables already loaded here instead of
    // its own files.
    swCsvMgr::destroyInstance();
    host::HostBridge::destroyInstance();
    engine::FileUtils::destroyInstance();
    std::filesystem::remove_all(root_);
  }
  void write(const std::string& name, const std::string& text) {
    // Binary mode keeps "\r\n" and "\n" exactly as the test spells them. The temporary stream
    // closes at the end of the statement, so the file is complete before anything reads it.
    std::ofstream(root_ / "csv" / (name + ".csv"), std::ios::binary) << text;
  }

  std::filesystem::path root_;
  harness::LogCapture log_;
  // The text of every line logged so far.
  std::vector<std::string> logLines() const {
    std::vector<std::string> texts;
    for (const auto& line : log_.lines()) texts.push_back(line.text);
    return texts;
  }
};

TEST_F(CsvTables, RowsParseAcrossLineEndingsDuplicatesAndShortRows) {
  // A full row here has five fields: id, note and three texts. The rows below break that in turn
  // with a repeated id, an empty line, a row of three fields and an unquoted comma, and the last
  // one ends without a line feed.
  write("language",
        "id,note,cn,en,tw\r\nint,string,string,string,string\r\n"
        "1,score,得分,Score,得分\r\n"
        "2,dup,A,B,C\r\n"
        "2,dup again,X,Y,Z\r\n"
        "\r\n"
        "3,short,only\r\n"
        "135,fmt,需要%d张 最多%d张,Needs %d cards, only %d allowed,需要%d張");  // no final LF
  // The header lines hold a single "h" and the rows still load, so column names play no part in
  // finding a value.
  write("cardbackstyle", "h\nh\n1,0,back_1.png,back_preview_1.png,0\n2,0,back_2.png,p2.png,3\n");
  write("cardstyle", "h\nh\n");  // headers only
  write("desktopstyle", "h\nh\n4,0,desk_4.jpg,desk_preview_4.png,10\n");

  swCsvMgr* mgr = swCsvMgr::GetInst();
  const swCsvLanguage* lang = mgr->GetCsvLanguage();
  ASSERT_NE(lang->GetByID(1), nullptr);
  EXPECT_EQ(lang->GetByID(1)->englishText, "Score");
  EXPECT_EQ(lang->GetByID(2)->englishText, "B");  // the first row with an id stays
  EXPECT_EQ(lang->GetByID(3), nullptr);           // too short: skipped
  // An unquoted comma inside a text splits it; the format keeps its first slot.
  ASSERT_NE(lang->GetByID(135), nullptr);
  // The comma cuts the English text in two: " only %d allowed" moves into the next column and
  // pushes the last text one further. A format with one slot is what remains for English.
  EXPECT_EQ(lang->GetByID(135)->englishText, "Needs %d cards");
  // The ids 1, 2 and 135.
  EXPECT_EQ(lang->size(), 3u);
  // The empty line and the short row each log one line.
  const std::vector<std::string> lines = logLines();
  // An empty line splits into one empty field, so it counts as a short row like the one with id 3.
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.find("too few fields") != std::string::npos; }),
            2);

  EXPECT_EQ(mgr->GetCsvCard()->size(), 0u);
  // The card table answers an unknown id with an entry whose fields are empty, while the desktop
  // table below answers with null, which its callers have to check.
  EXPECT_EQ(mgr->GetCsvCard()->GetById(1).layout, "");
  EXPECT_EQ(mgr->GetCsvCardBack()->getTexById(2), "back_2.png");
  EXPECT_EQ(mgr->GetCsvCardBack()->getCsvById(2)->unlockWins, 3);
  EXPECT_EQ(mgr->GetCsvCardBack()->getTexById(5), "");
  EXPECT_EQ(mgr->GetCsvDesktop()->getCsvByID(4)->preview, "desk_preview_4.png");
  EXPECT_EQ(mgr->GetCsvDesktop()->getCsvByID(9), nullptr);
}

TEST_F(CsvTables, MissingFileLeavesItsTableEmptyAndLogsThePath) {
  // The other tables have no file in this test. Loading must go on past them, and the language
  // table must still get its row.
  write("language", "h\nh\n1,a,b,c,d\n");
  swCsvMgr* mgr = swCsvMgr::GetInst();
  EXPECT_EQ(mgr->GetCsvLanguage()->size(), 1u);
  EXPECT_EQ(mgr->GetCsvDesktop()->size(), 0u);
  const std::vector<std::string> lines = logLines();
  // The logged path is the one relative to the search root, not the full path in the temporary
  // folder.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "swCsvMgr::LoadCsv open file failed : csv/desktopstyle.csv"),
            lines.end());
}

TEST_F(CsvTables, TextChoiceFollowsLanguageAndCountry) {
  write("language", "h\nh\n7,note,简体,English,繁體\n");
  int countryCalls = 0;
  std::string country;
  // The handler captures both locals by reference, so the loop below can change the country
  // without registering again. It must not be called once the test body has returned.
  host::HostBridge::getInstance().registerMethod(host::kActivityClass, "getCurrentCountry", "()Ljava/lang/String;",
                                                 [&](const std::vector<host::HostValue>&) -> host::HostValue {
                                                   ++countryCalls;
                                                   return country;
                                                 });
  const swCsvLanguage* lang = swCsvMgr::GetInst()->GetCsvLanguage();

  struct Case {
    const char* language;
    const char* country;
    const char* text;
    int hostCalls;
  };
  // The country matters for the language "zh" alone: "CN" picks the first text, anything else the
  // third, an empty country included. The last case shows that the comparison is case-sensitive
  // and that the region inside "zh_CN" does not count as the country. For "en" the host is not
  // asked at all.
  const Case cases[] = {
      {"en", "CN", "English", 0}, {"zh", "CN", "简体", 1},    {"zh", "TW", "繁體", 1},
      {"zh", "", "繁體", 1},      {"zh_CN", "cn", "繁體", 1},
  };
  for (const auto& c : cases) {
    host::HostBridge::getInstance().setDeviceLanguage(c.language);
    country = c.country;
    countryCalls = 0;
    // getByID returns the text for the device's language, while GetByID, differing in one capital,
    // returns the whole row or null.
    EXPECT_EQ(lang->getByID(7), c.text) << c.language << "/" << c.country;
    EXPECT_EQ(countryCalls, c.hostCalls);
  }
  EXPECT_EQ(lang->getByID(8), "");
}

// One data line: the id, a note and the texts in column order.
std::string rowOf(int id, const std::vector<std::string>& texts) {
  std::string line = std::to_string(id) + ",note";
  // Texts are joined without quoting, so a comma inside one would start a new column.
  for (const std::string& t : texts) line += "," + t;
  return line + "\n";
}

TEST_F(CsvTables, EveryLanguageReadsItsOwnColumnAndTheRestReadEnglish) {
  // The order is the column order of the table; each text is matched to its language by position.
  const std::vector<std::string> all = {"简体",       "English",  "繁體",       "Deutsch", "Français",
                                        "Español",    "Italiano", "Português",  "Русский", "Polski",
                                        "Nederlands", "Türkçe",   "Українська", "日本語",  "한국어"};
  std::vector<std::string> noGerman = all;
  noGerman[3] = "";
  // Fifteen long texts make a line of over 2 KB, still read as one row.
  const std::string longText(150, 'x');
  std::vector<std::string> longRow(all.size(), longText);
  // The mark sits at the very end of the line, so a row cut short anywhere would lose it.
  longRow.back() = longText + "!";
  write("language",
        "h\nh\n" + rowOf(7, all) + rowOf(8, {"简", "Short", "繁"}) + rowOf(9, noGerman) + rowOf(10, longRow));
  // With a country other than "CN", "zh" reads the third column in the cases below.
  host::HostBridge::getInstance().registerMethod(
      host::kActivityClass, "getCurrentCountry", "()Ljava/lang/String;",
      [](const std::vector<host::HostValue>&) -> host::HostValue { return std::string("DE"); });
  const swCsvLanguage* lang = swCsvMgr::GetInst()->GetCsvLanguage();
  // Three languages have their place ahead of kMoreLanguages. A language added there without a
  // text here stops the test before it compares shifted columns.
  ASSERT_EQ(std::size(swCsvLanguage::kMoreLanguages) + 3, all.size());

  // The region is ignored after either separator, and so is the case of the letters: "de_AT" reads
  // German and "PT-br" Portuguese. A language without a column reads English, as does an empty
  // one.
  const struct {
    const char* language;
    const char* text;
  } cases[] = {{"de", "Deutsch"},   {"de_AT", "Deutsch"},   {"fr", "Français"}, {"es", "Español"}, {"it", "Italiano"},
               {"pt", "Português"}, {"PT-br", "Português"}, {"ru", "Русский"},  {"pl", "Polski"},  {"nl", "Nederlands"},
               {"tr", "Türkçe"},    {"uk", "Українська"},   {"ja", "日本語"},   {"ko", "한국어"},  {"en", "English"},
               {"sv", "English"},   {"", "English"},        {"zh", "繁體"}};
  for (const auto& c : cases) {
    host::HostBridge::getInstance().setDeviceLanguage(c.language);
    EXPECT_EQ(lang->getByID(7), c.text) << c.language;
    // A row that stops after the first three languages, or an empty cell, reads English.
    if (std::string(c.language).rfind("zh", 0) != 0) {
      // "zh" is left out because row 8 does have a text in its column, "繁".
      EXPECT_EQ(lang->getByID(8), "Short") << c.language;
      EXPECT_EQ(lang->getByID(9), std::string(c.text) == "Deutsch" ? "English" : c.text) << c.language;
    }
  }
  // Korean is the last column, so this reads the far end of the long line.
  host::HostBridge::getInstance().setDeviceLanguage("ko");
  EXPECT_EQ(lang->getByID(10), longText + "!");
  EXPECT_EQ(lang->size(), 4u);
  for (size_t column = 0; column < swCsvLanguage::kColumnCount; ++column) {
    EXPECT_TRUE(swCsvLanguage::holdsLanguage(swCsvLanguage::columnName(column))) << column;
  }
  EXPECT_TRUE(swCsvLanguage::holdsLanguage("pt_PT"));
  // A language that is not held still gets a text from getByID, the English one; this call is how
  // to tell the two apart.
  EXPECT_FALSE(swCsvLanguage::holdsLanguage("sv"));
  EXPECT_FALSE(swCsvLanguage::holdsLanguage(""));
}

TEST_F(CsvTables, CountedTextsTakeTheFormOfTheirLanguagesPluralRule) {
  // The forms name their class, so a wrong choice shows which.
  write("language",
        "h\nh\n" +
            rowOf(43, {"赢%d局", "%d game|%d games", "贏%d局", "%d Sieg|%d Siege", "%d victoire|%d victoires", "es",
                       "it", "pt", "%d one|%d few|%d many", "%d jeden|%d kilka|%d wiele", "nl", "tr %d",
                       "%d odna|%d dekilka|%d bahato", "ja", ""}) +
            rowOf(44, {"", "only one %d", ""}));
  const swCsvLanguage* lang = swCsvMgr::GetInst()->GetCsvLanguage();
  // In Russian and Ukrainian the last digits decide: 21 ends in 1 and takes the first form, 23 the
  // second, but 11 to 14 and 111 take the third. Polish keeps its first form for 1 itself, so 21
  // takes the third. French counts 0 as singular. Korean falls back to English and must then
  // follow the English rule too, or 2 would read "%d game". A negative count goes by its size, so
  // -2 is treated as 2.
  const struct {
    const char* language;
    long long count;
    const char* form;
  } cases[] = {
      {"en", 1, "%d game"},   {"en", 0, "%d games"},    {"en", 2, "%d games"},    {"de", 1, "%d Sieg"},
      {"de", 21, "%d Siege"}, {"fr", 0, "%d victoire"}, {"fr", 1, "%d victoire"}, {"fr", 2, "%d victoires"},
      {"ru", 1, "%d one"},    {"ru", 21, "%d one"},     {"ru", 101, "%d one"},    {"ru", 2, "%d few"},
      {"ru", 4, "%d few"},    {"ru", 23, "%d few"},     {"ru", 5, "%d many"},     {"ru", 11, "%d many"},
      {"ru", 12, "%d many"},  {"ru", 14, "%d many"},    {"ru", 111, "%d many"},   {"ru", 0, "%d many"},
      {"uk", 31, "%d odna"},  {"uk", 42, "%d dekilka"}, {"uk", 13, "%d bahato"},  {"pl", 1, "%d jeden"},
      {"pl", 21, "%d wiele"}, {"pl", 22, "%d kilka"},   {"pl", 12, "%d wiele"},   {"pl", 5, "%d wiele"},
      {"tr", 7, "tr %d"},     {"zh", 3, "贏%d局"},      {"ko", 1, "%d game"},     {"ko", 2, "%d games"},
      {"ru", -2, "%d few"},
  };
  for (const auto& c : cases) {
    host::HostBridge::getInstance().setDeviceLanguage(c.language);
    EXPECT_EQ(lang->getPluralByID(43, c.count), c.form) << c.language << " " << c.count;
  }
  // A text with one form serves every count; an unknown id gives nothing.
  host::HostBridge::getInstance().setDeviceLanguage("ru");
  EXPECT_EQ(lang->getPluralByID(44, 5), "only one %d");
  EXPECT_EQ(lang->getPluralByID(45, 5), "");
}

}  // namespace
