/*
 * Checks how errors are worded and where they are written, using a FakeOs that records its output
 * instead of a real system. A case sets the fake's fields, calls systemMessage or writeReport, and
 * compares the returned or recorded text. Cases that need a FakeOs build their own, so no output
 * or count carries over.
 */
#include <gtest/gtest.h>

#include "fake_os.hpp"
#include "report.hpp"
#include "system_message.hpp"
#include "utf.hpp"

namespace launcher {
namespace {

using testing::FakeOs;

// English first, then the system's default language, then the number.
TEST(SystemMessage, FallsBackInThreeSteps) {
  struct Case {
    const char* name;
    bool english;
    bool any;
    const char* expected;
  };
  const Case cases[] = {
      {"English text", true, true, "message 5"},
      {"no English text", false, true, "default message 5"},
      {"no text at all", false, false, "winapi error #5"},
  };
  for (const Case& c : cases) {
    FakeOs os;
    os.englishMessages = c.english;
    os.anyMessages = c.any;
    EXPECT_EQ(systemMessage(os, 5), c.expected) << c.name;
  }
}

TEST(Report, FirstLineThenWhereItArose) {
  EXPECT_EQ(reportText(Error{"invalid jar with MD5", "archive check: MD5"}),
            "panic: invalid jar with MD5\n\nat archive check: MD5\n");
}

TEST(Report, ConsoleGetsUtf16OnlyForNonAscii) {
  struct Case {
    const char* name;
    bool console;
    std::string text;
    bool viaConsole;
  };
  // The three rows change one condition at a time: only a console and non-ASCII text together
  // select the UTF-16 route.
  const Case cases[] = {
      {"ASCII to a console", true, "open C:\\a: gone", false},
      {"non-ASCII to a console", true, "open C:\\\xc3\xa9t\xc3\xa9: gone", true},
      {"non-ASCII to a file", false, "open C:\\\xc3\xa9t\xc3\xa9: gone", false},
  };
  for (const Case& c : cases) {
    FakeOs os;
    os.stdErrorIsConsole = c.console;
    writeReport(os, Error{c.text, "here"});
    const std::string expected = reportText(Error{c.text, "here"});
    // The output the report did not take must stay empty, so a report written to both fails too.
    if (c.viaConsole) {
      EXPECT_EQ(os.consoleText(), utf8ToUtf16(expected)) << c.name;
      EXPECT_EQ(os.stderrBytes(), "") << c.name;
    } else {
      EXPECT_EQ(os.stderrBytes(), expected) << c.name;
      EXPECT_EQ(os.consoleText(), u"") << c.name;
    }
  }
}

TEST(Report, WithoutStandardErrorNothingIsWritten) {
  FakeOs os;
  os.stdError = 0;
  writeReport(os, Error{"x", "y"});
  // The count shows that no write was even attempted with the handle at 0.
  EXPECT_EQ(os.count(testing::Op::write), 0);
}

TEST(Report, FailedWriteIsIgnored) {
  FakeOs os;
  os.failCall(testing::Op::write, 232);
  writeReport(os, Error{"x", "y"});
  // A count of 1 means the failed write was attempted and not retried.
  EXPECT_EQ(os.count(testing::Op::write), 1);
}

}  // namespace
}  // namespace launcher
