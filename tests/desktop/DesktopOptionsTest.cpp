/*
 * Runs a table of --deal values through the command-line parser: whole numbers from 1 to
 * 2147483647 must come back as dealNumber, and the others must give no options and an error that
 * names --deal.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "desktop/DesktopHost.h"

namespace {

TEST(DesktopOptionsTest, deal_takes_only_numbers_of_the_classic_range) {
  const struct {
    const char* value;
    int deal;  // 0: refused
  } cases[] = {{"1", 1}, {"11982", 11982}, {"2147483647", 2147483647}, {"0", 0},   {"2147483648", 0},
               {"-5", 0}, {"12ab", 0},      {"99999999999", 0},          {" 7", 0}};
  for (const auto& c : cases) {
    const std::vector<const char*> argv = {"freecell", "--deal", c.value};
    std::string error;
    const auto options = desktop::parseArguments(static_cast<int>(argv.size()), argv.data(), error);
    // 0 can stand for refusal because 0 is itself outside the accepted range.
    if (c.deal == 0) {
      EXPECT_FALSE(options) << c.value;
      EXPECT_NE(error.find("--deal"), std::string::npos) << c.value;
    } else {
      ASSERT_TRUE(options) << c.value << ": " << error;
      EXPECT_EQ(options->dealNumber, c.deal);
    }
  }
}

}  // namespace
