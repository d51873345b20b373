/*
 * Checks command line quoting in both directions: fixed tables pin the exact text, and
 * splitCommandLine confirms that it reads back as the original list.
 */
#include <gtest/gtest.h>

#include <random>

#include "command_line.hpp"
#include "command_line_split.hpp"
#include "test_support.hpp"

namespace launcher {
namespace {

using testing::splitCommandLine;

TEST(EscapeArgument, Table) {
  struct Case {
    std::string entry;
    std::string written;
  };
  // Blanks, tabs and emptiness call for quotes; a line feed does not. Backslashes double only
  // before a quote, so the final one in "C:\dir name\" doubles because the closing quote follows,
  // while the unquoted "trailing\" stays as it is.
  const Case cases[] = {
      {"jre\\bin\\java", "jre\\bin\\java"},
      {"a b", "\"a b\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"a\\\"b", "a\\\\\\\"b"},
      {"C:\\dir name\\", "\"C:\\dir name\\\\\""},
      {"", "\"\""},
      {"tab\there", "\"tab\there\""},
      {"line\nfeed", "line\nfeed"},
      {"trailing\\", "trailing\\"},
      {"\"", "\\\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(escapeArgument(c.entry), c.written) << "entry [" << c.entry << "]";
    // The leading program name keeps the entry out of place 0, where backslashes and quotes follow
    // other rules.
    EXPECT_EQ(splitCommandLine("java " + c.written), (std::vector<std::string>{"java", c.entry}))
        << "entry [" << c.entry << "]";
  }
}

TEST(EscapeArgument, RandomListsRoundTrip) {
  // A fixed seed makes a failing list repeatable.
  std::mt19937 random(20261221);
  const std::string alphabet = "ab \t\"\\\n-";
  for (int round = 0; round < 5000; ++round) {
    std::vector<std::string> args = {"jre\\bin\\java"};
    const int count = static_cast<int>(random() % 4) + 1;
    for (int k = 0; k < count; ++k) {
      std::string arg;
      const int length = static_cast<int>(random() % 8);
      for (int n = 0; n < length; ++n) arg += alphabet[random() % alphabet.size()];
      args.push_back(arg);
    }
    ASSERT_EQ(splitCommandLine(composeCommandLine(args)), args) << composeCommandLine(args);
  }
}

TEST(ComposeCommandLine, BuiltInArgumentsGiveEightyNineCharacters) {
  // Skips the first entry of kLaunchArgs.
  std::vector<std::string> args(testing::kLaunchArgs.begin() + 1, testing::kLaunchArgs.end());
  const std::string line = composeCommandLine(args);
  EXPECT_EQ(line, testing::kCommandLine);
  EXPECT_EQ(line.size(), 89u);
}

TEST(QuoteName, EscapesBackslashesAndQuotes) {
  // Unlike escapeArgument, every backslash here is doubled.
  EXPECT_EQ(quoteName("jre\\bin\\java"), "\"jre\\\\bin\\\\java\"");
  EXPECT_EQ(quoteName("a\"b"), "\"a\\\"b\"");
}

}  // namespace
}  // namespace launcher
