/*
 * Runs tables of inputs through the desktop program's argument parser and its language chooser and
 * compares what comes back. The locale and the language list are handed in as strings, so neither
 * test has to change the environment.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "desktop/DesktopHost.h"

namespace {

TEST(DesktopOptionsTest, deal_takes_only_numbers_of_the_classic_range) {
  // A deal of 0 marks a refused value, so "0" itself belongs to the refusals. 2147483647, the
  // largest 32-bit int, passes, and one more must be refused rather than wrap to a negative deal.
  const struct {
    const char* value;
    int deal;  // 0: refused
  } cases[] = {{"1", 1},  {"11982", 11982}, {"2147483647", 2147483647}, {"0", 0}, {"2147483648", 0},
               {"-5", 0}, {"12ab", 0},      {"99999999999", 0},         {" 7", 0}};
  for (const auto& c : cases) {
    const std::vector<const char*> argv = {"freecell", "--deal", c.value};
    std::string error;
    const auto options = desktop::parseArguments(static_cast<int>(argv.size()), argv.data(), error);
    if (c.deal == 0) {
      EXPECT_FALSE(options) << c.value;
      // The message has to name the option, so that a user can tell which argument was refused.
      EXPECT_NE(error.find("--deal"), std::string::npos) << c.value;
    } else {
      ASSERT_TRUE(options) << c.value << ": " << error;
      EXPECT_EQ(options->dealNumber, c.deal);
    }
  }
}

TEST(DesktopOptionsTest, the_language_follows_the_locale_and_the_language_list_as_gettext_reads_them) {
  const struct {
    const char* locale;
    const char* list;  // LANGUAGE
    const char* language;
    const char* country;
  } cases[] = {
      {"de_DE.UTF-8", "", "de", "DE"},
      {"de_DE@euro", "", "de", "DE"},
      {"pt_PT.UTF-8", "", "pt", "PT"},
      {"ja_JP.eucJP", "", "ja", "JP"},
      {"", "", "en", ""},
      {"C", "de", "en", ""},  // the C locale reads no list
      {"C.UTF-8", "ru", "en", ""},
      {"en_US.UTF-8", "de_AT:de:en", "de", "AT"},
      {"en_US.UTF-8", "eo:sv", "en", "US"},  // none the table holds: untranslated
      {"fr_FR.UTF-8", "::pt_BR", "pt", "BR"},
      {"zh_TW.UTF-8", "zh:en", "zh", "TW"},  // an entry without a country takes the locale's
      {"en_GB.UTF-8", "zh_CN", "zh", "CN"},
      {"zh_CN.UTF-8", "zh_CN:zh", "zh", "CN"},
  };
  for (const auto& c : cases) {
    // With en_US.UTF-8 and de_AT:de:en the first entry wins and brings its own country, giving de
    // and AT.
    const desktop::DesktopLanguage chosen = desktop::desktopLanguage(c.locale, c.list);
    EXPECT_EQ(chosen.language, c.language) << c.locale << " / " << c.list;
    EXPECT_EQ(chosen.country, c.country) << c.locale << " / " << c.list;
  }
}

}  // namespace
