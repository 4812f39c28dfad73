/*
 * Checks the parsing of property-list XML from a string and from a file found through the search
 * paths, and of the braced number strings that hold points, sizes and rects. The string parser
 * reports failure through an empty result and the caller's error text, while the file reader logs
 * it and accepts only a dictionary as root. Parsed values are then read through accessors that
 * convert between kinds or fall back to a default. The file tests share the FileUtils singleton,
 * which their fixture sets up and destroys around each test.
 */
#include "engine/resources/PropertyList.h"

#include <gtest/gtest.h>

#include "ResourceTestSupport.h"
#include "engine/resources/FileUtils.h"

using engine::PlistValue;

namespace {

// Wraps one element in a full document with XML declaration and doctype, so each test using it
// also shows that the parser gets past both.
std::string plist(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
         "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
         "<plist version=\"1.0\">" +
         body + "</plist>";
}

TEST(PropertyList, ParsesNestedSheet) {
  const std::string xml = plist(R"(<dict>
    <key>frames</key><dict>
      <key>undo_button.png</key><dict>
        <key>frame</key><string>{{2,4},{30,40}}</string>
        <key>offset</key><string>{0,0}</string>
        <key>rotated</key><true/>
        <key>sourceSize</key><string>{30,40}</string>
      </dict>
      <key>b.png</key><dict><key>frame</key><string>{{0,0},{1,1}}</string></dict>
    </dict>
    <key>metadata</key><dict>
      <key>format</key><integer>2</integer>
      <key>textureFileName</key><string>game.pvr.ccz</string>
      <key>list</key><array><integer>1</integer><real>2.5</real><array/><dict/></array>
    </dict>
  </dict>)");
  std::string error;
  auto root = engine::parsePropertyList(xml, &error);
  ASSERT_TRUE(root) << error;
  // Fatal checks guard the steps that the following lines dereference or index.
  ASSERT_TRUE(root->isDict());
  const PlistValue* frames = root->find("frames");
  ASSERT_TRUE(frames && frames->isDict());
  ASSERT_EQ(frames->dict().size(), 2u);
  EXPECT_EQ(frames->dict().entries()[0].key, "undo_button.png") << "file order is kept";
  const PlistValue* undo = frames->find("undo_button.png");
  ASSERT_TRUE(undo);
  EXPECT_EQ(undo->dict().getString("frame"), "{{2,4},{30,40}}");
  EXPECT_TRUE(undo->dict().getBool("rotated"));
  const auto& meta = root->find("metadata")->dict();
  EXPECT_EQ(meta.getInt("format"), 2);
  EXPECT_EQ(meta.getString("textureFileName"), "game.pvr.ccz");
  const auto& list = meta.find("list")->array();
  // The empty array and the empty dictionary count as elements too, which makes four.
  ASSERT_EQ(list.size(), 4u);
  EXPECT_TRUE(list[0].isInt());
  EXPECT_DOUBLE_EQ(list[1].asDouble(), 2.5);
  EXPECT_TRUE(list[2].isArray());
  EXPECT_TRUE(list[2].array().empty());
  EXPECT_TRUE(list[3].isDict());
  // Wrong-kind accessors give empty containers, not crashes.
  EXPECT_TRUE(list[0].dict().empty());
  EXPECT_TRUE(list[0].array().empty());
  // A lookup on a value that isn't a dictionary acts like a missing key.
  EXPECT_EQ(list[0].find("x"), nullptr);
}

TEST(PropertyList, ScalarsAndLenientConversions) {
  struct Case {
    const char* element;
    const char* asString;
    double asDouble;
    int64_t asInt;
    bool asBool;
  };
  // Integers are trimmed, but strings keep their spaces and still convert: "  30 " reads as 30.
  // asInt cuts toward zero, so -1.5 gives -1 and 0.1 gives 0, yet 0.1 is true because asBool
  // doesn't go by the cut value. The text "true" is true but has the number 0. The date gives 0,
  // not 2020, so leading digits alone don't make a number.
  const Case cases[] = {
      {"<integer>42</integer>", "42", 42, 42, true},
      {"<integer> -7 </integer>", "-7", -7, -7, true},
      {"<integer>0</integer>", "0", 0, 0, false},
      {"<real>-1.5</real>", "-1.5", -1.5, -1, true},
      {"<real>0.1</real>", "0.1", 0.1, 0, true},
      {"<true/>", "true", 1, 1, true},
      {"<false/>", "false", 0, 0, false},
      {"<string>12.5</string>", "12.5", 12.5, 12, true},
      {"<string>  30 </string>", "  30 ", 30, 30, true},
      {"<string>a &lt;b&gt; &amp; c</string>", "a <b> & c", 0, 0, false},
      {"<string>true</string>", "true", 0, 0, true},
      {"<string></string>", "", 0, 0, false},
      {"<date>2020-01-01T00:00:00Z</date>", "2020-01-01T00:00:00Z", 0, 0, false},
  };
  for (const auto& c : cases) {
    std::string error;
    auto v = engine::parsePropertyList(plist(c.element), &error);
    ASSERT_TRUE(v) << c.element << ": " << error;
    EXPECT_EQ(v->asString(), c.asString) << c.element;
    EXPECT_DOUBLE_EQ(v->asDouble(), c.asDouble) << c.element;
    EXPECT_EQ(v->asInt(), c.asInt) << c.element;
    EXPECT_EQ(v->asBool(), c.asBool) << c.element;
  }
}

TEST(PropertyList, RejectsMalformedDocuments) {
  // Numbers must use up their whole text, so "12x" fails, and the root must hold exactly one
  // value: none and two are both errors.
  const char* cases[] = {
      "not xml at all",
      "<plist><dict><key>a</key></dict></plist>",                    // key without a value
      "<plist><dict><string>x</string></dict></plist>",              // value without a key
      "<plist><dict><key>a</key><color>red</color></dict></plist>",  // unknown element
      "<plist><integer>12x</integer></plist>",
      "<plist><integer></integer></plist>",
      "<plist><real>fast</real></plist>",
      "<plist></plist>",
      "<plist><dict/><dict/></plist>",
      "<plist><dict><key>a</key><integer>1</integer>",  // unclosed
  };
  for (const char* xml : cases) {
    std::string error;
    EXPECT_FALSE(engine::parsePropertyList(xml, &error)) << xml;
    // The string is new for each case, so the text must come from this very parse.
    EXPECT_FALSE(error.empty()) << xml;
  }
}

TEST(PropertyList, DeepNestingIsAnErrorNotACrash) {
  std::string xml = "<plist>";
  // The tags are balanced, so depth is the only reason to refuse this document. A parser that
  // calls itself for each level without a limit could run out of stack here.
  for (int i = 0; i < 5000; ++i) xml += "<array>";
  for (int i = 0; i < 5000; ++i) xml += "</array>";
  xml += "</plist>";
  std::string error;
  EXPECT_FALSE(engine::parsePropertyList(xml, &error));
  EXPECT_FALSE(error.empty());
}

TEST(PropertyList, RepeatedKeyReplacesValueInPlace) {
  auto v =
      engine::parsePropertyList(plist("<dict><key>a</key><integer>1</integer><key>b</key><integer>2</integer>"
                                      "<key>a</key><integer>3</integer></dict>"));
  ASSERT_TRUE(v);
  // The second "a" overwrites the 1 with 3 but keeps its first position, leaving a = 3, b = 2 and
  // no third entry.
  ASSERT_EQ(v->dict().size(), 2u);
  EXPECT_EQ(v->dict().entries()[0].key, "a");
  EXPECT_EQ(v->dict().getInt("a"), 3);
  // The second argument comes back only when the key is absent.
  EXPECT_EQ(v->dict().getInt("missing", -4), -4);
}

class PropertyListFile : public ::testing::Test {
 protected:
  // Makes the temporary directory the only search path, so the relative names used in the tests
  // resolve inside it.
  void SetUp() override { engine::FileUtils::getInstance().setSearchPaths({dir.str()}); }
  void TearDown() override { engine::FileUtils::destroyInstance(); }
  // As a member it is built before SetUp and outlives TearDown, so the singleton holding its path
  // is gone before the directory object is.
  restest::TempDir dir;
};

TEST_F(PropertyListFile, ReadsThroughSearchPaths) {
  restest::writeText(dir / "effect/down.plist", plist("<dict><key>maxParticles</key><integer>30</integer></dict>"));
  restest::LogCapture log;
  auto d = engine::readPropertyListFile("effect/down.plist");
  ASSERT_TRUE(d);
  EXPECT_EQ(d->getInt("maxParticles"), 30);
  // A successful read must be silent.
  EXPECT_EQ(log.count(), 0u);
}

TEST_F(PropertyListFile, FailuresLogOneLineNamingTheFile) {
  restest::writeText(dir / "broken.plist", "<plist><dict><key>a</key></dict></plist>");
  restest::writeText(dir / "array.plist", plist("<array/>"));
  // Three different failures: no such file, XML that doesn't parse, and a valid document whose
  // root is an array instead of a dictionary.
  const char* names[] = {"missing.plist", "broken.plist", "array.plist"};
  for (const char* name : names) {
    // A new capture for each name keeps the count of 1 per file rather than a running total.
    restest::LogCapture log;
    EXPECT_FALSE(engine::readPropertyListFile(name)) << name;
    EXPECT_EQ(log.count(), 1u) << name << "\n" << log.all();
    EXPECT_TRUE(log.contains(name)) << log.all();
  }
}

TEST(PlistGeometry, ParsesSheetStrings) {
  EXPECT_EQ(engine::parsePlistPoint("{3,-4.5}"), engine::Vec2(3, -4.5f));
  EXPECT_EQ(engine::parsePlistPoint(" { 1 , 2 } "), engine::Vec2(1, 2));
  EXPECT_EQ(engine::parsePlistSize("{200,280}"), engine::Size(200, 280));
  EXPECT_EQ(engine::parsePlistRect("{{2,4},{30,40}}"), engine::Rect(2, 4, 30, 40));
  // Spaces may stand around braces, commas and numbers, and exponents are read: 1e1 is a width of
  // 10. The first pair is the origin, the second the size.
  EXPECT_EQ(engine::parsePlistRect("{ {0, 0} , {1e1, 5} }"), engine::Rect(0, 0, 10, 5));
  // The whole string has to match with exactly two numbers, so a cut end, trailing text or a third
  // number gives no result rather than a partial point.
  const char* badPoints[] = {"", "{}", "{1}", "{1,}", "{1,2", "1,2", "{1,2}x", "{a,b}", "{1,2,3}"};
  for (const char* s : badPoints) EXPECT_FALSE(engine::parsePlistPoint(s)) << s;
  // These include a valid point that isn't a rect, a size with one number, pairs without a comma
  // between them and one closing brace too many.
  const char* badRects[] = {"{1,2}", "{{1,2},{3}}", "{{1,2},{3,4}", "{{1,2}{3,4}}", "{{1,2},{3,4}}}"};
  for (const char* s : badRects) EXPECT_FALSE(engine::parsePlistRect(s)) << s;
}

}  // namespace
