/*
 * Checks verifyArchive and the hashing under it against an in-memory FakeOs. The expected digests
 * come from the same Md5 and Sha1 classes, so these tests cover opening, reading, comparing and
 * error text rather than the digest algorithms. Counting opens shows how far a check went before
 * it stopped.
 */
#include <gtest/gtest.h>

#include "fake_os.hpp"
#include "md5.hpp"
#include "sha1.hpp"
#include "test_support.hpp"
#include "archive_check.hpp"

namespace launcher {
namespace {

using testing::FakeOs;
using testing::Op;
using testing::digestOf;

const std::string kPath = "C:\\app\\pelorand-print.vrel";

TEST(VerifyArchive, OutcomesAndPasses) {
  const std::string bytes(300000, 'v');  // several read chunks
  const std::string md5 = digestOf(Md5(), bytes);
  const std::string sha1 = digestOf(Sha1(), bytes);
  struct Case {
    const char* name;
    bool present;
    bool directory;
    std::string md5;
    std::string sha1;
    const char* expected;  // nullptr: passes
    // MD5 and SHA-1 each take their own open, MD5 first: a missing file or an MD5 mismatch stops
    // after one, a SHA-1 mismatch after two.
    int opens;
  };
  const Case cases[] = {
      {"both match", true, false, md5, sha1, nullptr, 2},
      {"missing", false, false, md5, sha1, "open C:\\app\\pelorand-print.vrel: message 2", 1},
      {"directory", true, true, md5, sha1, "read C:\\app\\pelorand-print.vrel: message 1", 1},
      {"MD5 differs", true, false, std::string(16, '\0'), sha1, "invalid jar with MD5", 1},
      {"SHA-1 differs", true, false, md5, std::string(20, '\0'), "invalid jar with SHA-1", 2},
      {"MD5 of wrong length", true, false, md5.substr(0, 15), sha1, "invalid jar with MD5", 1},
      {"SHA-1 of wrong length", true, false, md5, sha1 + "x", "invalid jar with SHA-1", 2},
  };
  for (const Case& c : cases) {
    FakeOs os;
    if (c.present) os.addFile("pelorand-print.vrel", c.directory ? "" : bytes, c.directory);
    // 300000 bytes then arrive as four reads of 70000 and one of 20000.
    os.readChunk = 70000;
    const Status status = verifyArchive(os, kPath, Vrel{c.md5, c.sha1});
    if (c.expected == nullptr) {
      EXPECT_TRUE(status.ok()) << c.name;
    } else {
      ASSERT_FALSE(status.ok()) << c.name;
      EXPECT_EQ(status.error().text, c.expected) << c.name;
    }
    EXPECT_EQ(os.count(Op::openForReading), c.opens) << c.name;
    EXPECT_TRUE(os.openHandles().empty()) << c.name;
  }
}

TEST(VerifyArchive, EmptyFileHasTheEmptyInputDigests) {
  FakeOs os;
  os.addFile("pelorand-print.vrel", "");
  EXPECT_TRUE(verifyArchive(os, kPath, Vrel{digestOf(Md5(), ""), digestOf(Sha1(), "")}).ok());
}

TEST(Hash, LongPathsOpenInExtendedFormButReportTheirPlainForm) {
  FakeOs os;
  // 3 + 250 + 7 gives 260 characters. No such file is added, so the open fails and its error text
  // can be compared.
  const std::string path = "C:\\" + std::string(250, 'd') + "\\a.vrel";
  Md5 md5;
  const Result<std::string> sum = HASH(os, path, md5);
  ASSERT_FALSE(sum.ok());
  // Seven characters cover the four-character prefix and the drive root.
  EXPECT_EQ(os.openedPaths().at(0).substr(0, 7), u"\\\\?\\C:\\");
  EXPECT_EQ(sum.error().text, "open " + path + ": message 2");
}

}  // namespace
}  // namespace launcher
