/*
 * Checks the path from csv text to game tables: small functions that split lines and convert
 * fields, then the manager that reads the files into the language, card, card back and desktop
 * tables. The table tests write their own files into a temporary folder and must do so before they
 * ask the manager for tables. The manager, the host bridge and the file search path are shared by
 * the whole process, so they are taken down after each test. Most cases feed in faulty text, to
 * pin down what is skipped, logged or replaced by a default.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/base/Log.h"
#include "engine/resources/FileUtils.h"
#include "game/data/CsvHelpers.h"
#include "game/data/swCsvMgr.h"
#include "game/host/HostBridge.h"
#include "support/LogCapture.h"

namespace {

// A text and the pieces it must fall into at its commas.
struct SplitCase {
  const char* text;
  std::vector<std::string> pieces;
};

// There is always one piece more than there are commas, so an empty text gives one empty piece and
// a row keeps its column positions. Blanks around a piece are kept.
TEST(CsvHelpers, SplitStringKeepsEmptyPieces) {
  const SplitCase cases[] = {
      {"a,b", {"a", "b"}},
      {"a,,b", {"a", "", "b"}},
      {"a,b,", {"a", "b", ""}},
      {"", {""}},
      {",", {"", ""}},
      {" a , b", {" a ", " b"}},
  };
  for (const auto& c : cases) {
    // Filled beforehand to show that the result replaces old contents and is not appended to them.
    std::vector<std::string> out{"stale"};
    SplitString(c.text, ',', out);
    EXPECT_EQ(out, c.pieces) << '"' << c.text << '"';
  }
}

TEST(CsvHelpers, NumbersAndPoints) {
  // Leading blanks are skipped and reading stops at the first character that does not fit. Text
  // without a leading number gives 0, so a caller cannot tell "x1" from "0".
  EXPECT_EQ(StringToInt("  -42abc"), -42);
  EXPECT_EQ(StringToInt("x1"), 0);
  EXPECT_EQ(StringToInt("99999999999"), INT_MAX);  // clamped, not undefined
  EXPECT_FLOAT_EQ(StringToFloat("3.5e1x"), 35.0f);

  std::vector<int> ints{7};
  // Empty or unreadable pieces become 0 and are not dropped, so the five pieces give five numbers
  // and the later ones keep their index. The 7 from before is gone.
  StringToIntVec("1|2||x|5", '|', ints);
  EXPECT_EQ(ints, (std::vector<int>{1, 2, 0, 0, 5}));

  // Starts away from zero to show that an absent coordinate is written as 0 and does not keep its
  // old value: "6" gives (6, 0).
  engine::Vec2 p(9, 9);
  StringToPoint("", p);
  EXPECT_EQ(p, engine::Vec2(0, 0));
  StringToPoint("3.5|4", p);
  EXPECT_EQ(p, engine::Vec2(3.5f, 4));
  StringToPoint("6", p);
  EXPECT_EQ(p, engine::Vec2(6, 0));
}

// A size of 4 leaves room for three characters and the terminator. A longer line comes back in
// parts, "defgh" as "def" and "gh", and nothing marks the second as a continuation. A buffer sized
// too small therefore turns one row into several.
TEST(CsvHelpers, GetLineFromBufferCutsLongLinesAndCarriageReturns) {
  const std::string data = "abc\r\ndefgh\nxy";
  char out[4];
  const char* end = data.data() + data.size();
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
  // At the end of the data the position stops advancing and the buffer is emptied. An empty text
  // alone does not mean the end, since blank lines give the same, so a reading loop has to compare
  // the position.
  EXPECT_EQ(swCsvMgr::GetLineFromBuffer(out, pos, end, 4), end);
  EXPECT_STREQ(out, "");
}

// Writes a csv folder in a temporary asset root and points the search path at it.
class CsvTables : public ::testing::Test {
 protected:
  // The test's name is part of the folder name, which keeps the files of different tests apart.
  // With the root as search path, "csv/language.csv" resolves to the file written by write().
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() /
            ("csvtest-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(root_ / "csv");
    engine::FileUtils::getInstance().setSearchPaths({root_.string()});
  }
  void TearDown() override {
    // Dropped so that the next test loads its own files and not the tables of this one.
    swCsvMgr::destroyInstance();
    // The bridge may still hold a function that refers to local variables of the finished test, so
    // it must not outlive it.
    host::HostBridge::destroyInstance();
    engine::FileUtils::destroyInstance();
    std::filesystem::remove_all(root_);
  }
  // Binary mode keeps the line endings exactly as the test spells them. The stream is a temporary
  // and closes at the end of the statement, so the file is complete when the call returns.
  void write(const std::string& name, const std::string& text) {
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

// The first two lines of a file are headings and are not read as rows. Of the rows in the language
// file, ids 1, 2 and 135 survive: the second row with id 2 loses to the first, and the row with id
// 3 lacks two fields.
TEST_F(CsvTables, RowsParseAcrossLineEndingsDuplicatesAndShortRows) {
  write("language",
        "id,note,cn,en,tw\r\nint,string,string,string,string\r\n"
        "1,score,得分,Score,得分\r\n"
        "2,dup,A,B,C\r\n"
        "2,dup again,X,Y,Z\r\n"
        "\r\n"
        "3,short,only\r\n"
        "135,fmt,需要%d张 最多%d张,Needs %d cards, only %d allowed,需要%d張");  // no final LF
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
  // The comma cuts this row into six pieces where five are expected. The surplus piece does no
  // harm to the row, but the English text ends at the comma.
  EXPECT_EQ(lang->GetByID(135)->englishText, "Needs %d cards");
  // The three rows include the last one, which has no line ending.
  EXPECT_EQ(lang->size(), 3u);
  // The empty line and the short row each log one line.
  const std::vector<std::string> lines = logLines();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.find("too few fields") != std::string::npos; }),
            2);

  // The tables answer an unknown id differently: the card table gives an empty record,
  // getTexById() an empty string, and getCsvByID() a null pointer that callers must check.
  EXPECT_EQ(mgr->GetCsvCard()->size(), 0u);
  EXPECT_EQ(mgr->GetCsvCard()->GetById(1).layout, "");
  EXPECT_EQ(mgr->GetCsvCardBack()->getTexById(2), "back_2.png");
  EXPECT_EQ(mgr->GetCsvCardBack()->getCsvById(2)->unlockWins, 3);
  EXPECT_EQ(mgr->GetCsvCardBack()->getTexById(5), "");
  EXPECT_EQ(mgr->GetCsvDesktop()->getCsvByID(4)->preview, "desk_preview_4.png");
  EXPECT_EQ(mgr->GetCsvDesktop()->getCsvByID(9), nullptr);
}

// One unreadable file does not stop the others: the language table still has its row.
TEST_F(CsvTables, MissingFileLeavesItsTableEmptyAndLogsThePath) {
  write("language", "h\nh\n1,a,b,c,d\n");
  swCsvMgr* mgr = swCsvMgr::GetInst();
  EXPECT_EQ(mgr->GetCsvLanguage()->size(), 1u);
  EXPECT_EQ(mgr->GetCsvDesktop()->size(), 0u);
  const std::vector<std::string> lines = logLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "swCsvMgr::LoadCsv open file failed : csv/desktopstyle.csv"),
            lines.end());
}

// Any language but Chinese gets the English text without asking the host for the country. Chinese
// gets the simplified text for exactly "CN" and the traditional one otherwise, including for an
// empty country and for "cn" in small letters. "zh_CN" counts as Chinese, but the CN inside it
// plays no part in the choice.
TEST_F(CsvTables, TextChoiceFollowsLanguageAndCountry) {
  write("language", "h\nh\n7,note,简体,English,繁體\n");
  int countryCalls = 0;
  std::string country;
  // The function captures by reference, so each case can change the country without registering it
  // again.
  host::HostBridge::getInstance().registerMethod(
      host::kActivityClass, "getCurrentCountry", "()Ljava/lang/String;",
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
  const Case cases[] = {
      {"en", "CN", "English", 0}, {"zh", "CN", "简体", 1}, {"zh", "TW", "繁體", 1},
      {"zh", "", "繁體", 1},       {"zh_CN", "cn", "繁體", 1},
  };
  for (const auto& c : cases) {
    host::HostBridge::getInstance().setDeviceLanguage(c.language);
    country = c.country;
    countryCalls = 0;
    EXPECT_EQ(lang->getByID(7), c.text) << c.language << "/" << c.country;
    // Each Chinese case asks the host once during its own lookup, so the country is not remembered
    // from an earlier one and a change takes effect at once.
    EXPECT_EQ(countryCalls, c.hostCalls);
  }
  EXPECT_EQ(lang->getByID(8), "");
}

}  // namespace
