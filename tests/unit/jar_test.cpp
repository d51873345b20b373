/*
 * Checks how the launcher picks the archive name out of its argument list. The entry after the
 * last exact "-jar" is the name, and the first and last entries are never taken as that flag. An
 * empty name is an error.
 */
#include <gtest/gtest.h>

#include "test_support.hpp"
#include "launch.hpp"

namespace launcher {
namespace {

TEST(Jar, FindsTheEntryAfterTheLastDashJar) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* expected;  // nullptr: "unspecified jar name"
  };
  // A later match replaces an earlier one even when it is worse: with "-jar a.vrel -jar" and then
  // an empty entry, the result is the error and not a.vrel.
  const Case cases[] = {
      {"built-in list", testing::kLaunchArgs, testing::kArchiveName.c_str()},
      {"last of two wins", {"-", "-jar", "a.vrel", "-jar", "b.vrel"}, "b.vrel"},
      {"entry 0 is never compared", {"-jar", "x", "y"}, nullptr},
      {"last entry is never compared", {"-", "x", "-jar"}, nullptr},
      {"capitals do not match", {"-", "-JAR", "a.vrel"}, nullptr},
      {"second hyphen does not match", {"-", "--jar", "a.vrel"}, nullptr},
      {"suffix does not match", {"-", "-jarx", "a.vrel"}, nullptr},
      {"last match followed by empty entry", {"-", "-jar", "a.vrel", "-jar", ""}, nullptr},
      {"two entries", {"-", "-jar"}, nullptr},
      {"empty list", {}, nullptr},
      {"no match", {"-", "a", "b", "c"}, nullptr},
  };
  for (const Case& c : cases) {
    const Result<std::string> jar = JAR(c.args);
    if (c.expected == nullptr) {
      // ASSERT leaves the test at once, so error() is never asked of a result that holds a value.
      ASSERT_FALSE(jar.ok()) << c.name;
      EXPECT_EQ(jar.error().text, "unspecified jar name") << c.name;
    } else {
      ASSERT_TRUE(jar.ok()) << c.name;
      EXPECT_EQ(jar.value(), c.expected) << c.name;
    }
  }
}

}  // namespace
}  // namespace launcher
