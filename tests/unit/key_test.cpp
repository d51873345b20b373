#include <gtest/gtest.h>

#include "fake_os.hpp"
#include "key_copier.hpp"
#include "test_support.hpp"
#include "vrel.hpp"

namespace launcher {
namespace {

using testing::FakeOs;
using testing::Op;

TEST(ComposeKey, SampleRecordGivesFortySevenBytes) {
  const std::string key = composeKey(testing::sampleKey().record());
  EXPECT_EQ(key, "AES/CBC/PKCS5Padding\r\n128\r\n128\r\n" + testing::kSamplePassword + "\r\n");
  EXPECT_EQ(key.size(), 47u);
}

TEST(ComposeKey, EmptyFieldsStillGetTheirLineEnds) {
  EXPECT_EQ(composeKey(testing::PlainKey("", "", "", "").record()), "\r\n\r\n\r\n\r\n");
  EXPECT_EQ(composeKey(testing::PlainKey("", "1", "2", "p").record()), "\r\n1\r\n2\r\np\r\n");
}

TEST(ComposeKey, UnmasksEachField) {
  const unsigned char masked[] = {'a' ^ 0x5a, 'b' ^ 0xa5};
  const unsigned char mask[] = {0x5a, 0xa5};
  const MaskedText field{masked, mask, 2};
  EXPECT_EQ(composeKey({field, field, field, field}), "ab\r\nab\r\nab\r\nab\r\n");
}

// The copier against a pipe whose write or close fails with a given error.
TEST(CopyBlock, SkipRuleAndFailureOrder) {
  struct Case {
    const char* name;
    std::uint32_t writeError;  // 0: the write succeeds
    std::uint32_t closeError;  // 0: the close succeeds
    const char* expected;      // nullptr: success
  };
  const Case cases[] = {
      {"all well", 0, 0, nullptr},
      {"broken pipe skipped", 109, 0, nullptr},
      {"no data skipped", 232, 0, nullptr},
      {"other write error stands", 5, 0, "write |1: message 5"},
      {"close failure stands", 0, 6, "close |1: message 6"},
      {"close failure not skipped", 0, 109, "close |1: message 109"},
      {"write failure wins over close failure", 5, 6, "write |1: message 5"},
      {"skipped write then close failure", 232, 6, "close |1: message 6"},
  };
  for (const Case& c : cases) {
    FakeOs os;
    const Pipe pipe = os.createPipe().value;
    if (c.writeError != 0) os.failCall(Op::write, c.writeError);
    if (c.closeError != 0) os.failCall(Op::close, c.closeError);
    const Status status = copyBlock(os, pipe.write, "0123456789");
    if (c.expected == nullptr) {
      EXPECT_TRUE(status.ok()) << c.name;
    } else {
      ASSERT_FALSE(status.ok()) << c.name;
      EXPECT_EQ(status.error().text, c.expected) << c.name;
    }
    EXPECT_EQ(os.count(Op::close), 1) << c.name << ": the write end is closed exactly once";
    EXPECT_EQ(os.openHandles().count(pipe.write), 0u) << c.name;
  }
}

TEST(CopyBlock, PartialWritesAreContinued) {
  FakeOs os;
  os.maxWriteChunk = 3;
  const Pipe pipe = os.createPipe().value;
  const std::string block = composeKey(testing::sampleKey().record());
  EXPECT_TRUE(copyBlock(os, pipe.write, block).ok());
  EXPECT_EQ(os.childInput(), block);
  EXPECT_EQ(os.count(Op::write), 16);
}

TEST(CopyBlock, StopsAtTheFirstFailedWrite) {
  FakeOs os;
  os.maxWriteChunk = 4;
  os.failCall(Op::write, 232, 2);
  const Pipe pipe = os.createPipe().value;
  EXPECT_TRUE(copyBlock(os, pipe.write, "0123456789").ok());
  EXPECT_EQ(os.childInput(), "0123");
  EXPECT_EQ(os.count(Op::write), 2);
}

TEST(KeyCopier, DeliversOnItsOwnThreadAndHandsBackTheResult) {
  FakeOs os;
  const Pipe pipe = os.createPipe().value;
  os.failCall(Op::write, 5);
  KeyCopier copier;
  ASSERT_TRUE(copier.start(os, pipe.write, "abc").ok());
  const Status result = copier.take();
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().text, "write |1: message 5");
  EXPECT_TRUE(os.childInputClosed());
}

}  // namespace
}  // namespace launcher
