/*
 * Follows the key from its masked record to the child's input, with a fake operating system
 * underneath. Fields are revealed into a KeyText, composed into one block of CRLF-ended lines, and
 * written to a pipe by a copier on a thread of its own. The copy is tested at three levels:
 * copyBlock alone, KeyCopier with its thread, and a whole runWithKey. The rules checked throughout
 * are that the pipe's write end gets closed, that the block is zeroed after use, and that a
 * failure comes back as a Status. With KeyCopier, start comes first, then take for the result.
 */
#include <gtest/gtest.h>

#include <set>

#include "fake_os.hpp"
#include "key_copier.hpp"
#include "test_support.hpp"
#include "key_block.hpp"
#include "launch.hpp"
#include "wipe.hpp"

namespace launcher {
namespace {

using testing::FakeOs;
using testing::Op;

void fill(KeyText& text, const char* algorithm, const char* keysize, const char* ivsize, const char* password) {
  text.algorithm = algorithm;
  text.keysize = keysize;
  text.ivsize = ivsize;
  text.password = password;
}

std::string composed(const KeyText& text) {
  std::string block;
  composeKey(text, block);
  return block;
}

// An empty field still gets its line end, so a reader can tell the fields apart by position: four
// empty fields give four bare CRLF pairs.
TEST(ComposeKey, EachFieldEndedByCrLfInRecordOrder) {
  struct Case {
    const char* fields[4];
    const char* expected;
  };
  const Case cases[] = {
      {{"AES/CBC/PKCS5Padding", "128", "128", "pw"}, "AES/CBC/PKCS5Padding\r\n128\r\n128\r\npw\r\n"},
      {{"", "", "", ""}, "\r\n\r\n\r\n\r\n"},
      {{"", "1", "2", "p"}, "\r\n1\r\n2\r\np\r\n"},
      {{"a", "b", "c", "d"}, "a\r\nb\r\nc\r\nd\r\n"},
  };
  for (const Case& c : cases) {
    KeyText text;
    fill(text, c.fields[0], c.fields[1], c.fields[2], c.fields[3]);
    EXPECT_EQ(composed(text), c.expected) << c.expected;
  }
}

TEST(RevealKey, UnmasksEachField) {
  const testing::MaskedKey key = testing::sampleKey();
  KeyText text;
  revealKey(key.record(), text);
  EXPECT_EQ(text.algorithm, "AES/CBC/PKCS5Padding");
  EXPECT_EQ(text.keysize, "128");
  EXPECT_EQ(text.ivsize, "128");
  // Compared as a truth value, so that a mismatch does not print the password.
  EXPECT_TRUE(text.password == testing::kSamplePassword);
  EXPECT_TRUE(composed(text) == key.block());
  // The algorithm takes 20 bytes, the two sizes 3 each and the four line ends 8, which is 34 and
  // leaves 13 for the password.
  EXPECT_EQ(key.block().size(), 47u);
}

TEST(Wipe, ZeroesEveryByteAndKeepsTheSize) {
  std::string text = "a secret longer than any small-string buffer";
  const std::size_t size = text.size();
  wipe(text);
  EXPECT_EQ(text, std::string(size, '\0'));

  KeyText fields;
  fill(fields, "AES", "128", "64", "a password long enough to live on the heap");
  fields.wipe();
  for (const std::string* field : {&fields.algorithm, &fields.keysize, &fields.ivsize, &fields.password}) {
    EXPECT_EQ(*field, std::string(field->size(), '\0'));
  }
  // The loop above compares each field with its own size, so a field cut to nothing would pass it.
  // The fixed length shows that the password was overwritten in place.
  EXPECT_EQ(fields.password.size(), 42u);
}

// Whatever the run's outcome, the block the copier read from is zero
// afterwards; the test owns that buffer, so it can look at it.
TEST(RunWithKey, WipesTheBlockTheCopierRead) {
  struct Case {
    const char* name;
    Op failing;                 // Op::fullPathName: nothing fails
    int nth;
    std::uint32_t exitCode;
    bool written;               // whether the copier got to write
  };
  const Case cases[] = {
      {"success", Op::fullPathName, 1, 0, true},
      {"child exit status", Op::fullPathName, 1, 1, true},
      {"second write fails", Op::write, 2, 0, true},
      {"wait fails", Op::waitForProcess, 1, 0, true},
      {"child not created", Op::createProcess, 1, 0, false},
      {"copier not started", Op::startThread, 1, 0, false},
  };
  for (const Case& c : cases) {
    FakeOs os;
    os.addFile("jre\\bin\\java.exe", "MZ");
    // At 16 bytes a write, the 47-byte block takes three writes of 16, 16 and 15, so the case in
    // which the second write fails does reach one.
    os.maxWriteChunk = 16;
    os.childExitCode = c.exitCode;
    // fullPathName marks the cases without a failing call, so it must not be passed on as a
    // failure.
    if (c.failing != Op::fullPathName) os.failCall(c.failing, 5, c.nth);
    // A second copy, because the run overwrites key. Its size is what the wiped buffer is measured
    // against.
    const std::string block = testing::sampleKey().block();
    std::string key = block;
    (void)runWithKey(os, testing::kLaunchArgs, key);

    // Compared as a truth value: a failure must not print the block.
    EXPECT_TRUE(key == std::string(block.size(), '\0')) << c.name << ": not wiped";
    const std::vector<const unsigned char*> sources = os.inputSources();
    // The fake notes the address of the data in each write. There must be none when the child or
    // the copier thread did not start, and at least one otherwise.
    EXPECT_EQ(sources.empty(), !c.written) << c.name;
    const auto* start = reinterpret_cast<const unsigned char*>(key.data());
    for (const unsigned char* source : sources) {
      // Each write must have read from the caller's own buffer. If the copier worked from a
      // private copy, zeroing key would leave that copy untouched and the check above would still
      // pass.
      EXPECT_TRUE(source >= start && source < start + key.size()) << c.name << ": read from elsewhere";
    }
  }
}

// The copier against a pipe whose write or close fails with a given error.
TEST(CopyBlock, SkipRuleAndFailureOrder) {
  struct Case {
    const char* name;
    std::uint32_t writeError;  // 0: the write succeeds
    std::uint32_t closeError;  // 0: the close succeeds
    const char* expected;      // nullptr: success
  };
  // Errors 109 and 232 from a write mean that the child has stopped reading, and they count as
  // success. The same 109 from a close is reported. When both calls fail, the write's error is
  // kept unless it is one of the skipped ones.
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
    const Status status = copyBlock(os, UniqueHandle(os, pipe.write), "0123456789");
    if (c.expected == nullptr) {
      EXPECT_TRUE(status.ok()) << c.name;
    } else {
      ASSERT_FALSE(status.ok()) << c.name;
      EXPECT_EQ(status.error().text, c.expected) << c.name;
    }
    // copyBlock takes ownership of the handle. A close that fails must not be tried again when the
    // owner is destroyed.
    EXPECT_EQ(os.count(Op::close), 1) << c.name << ": the write end is closed exactly once";
    EXPECT_EQ(os.openHandles().count(pipe.write), 0u) << c.name;
  }
}

TEST(CopyBlock, PartialWritesAreContinued) {
  FakeOs os;
  os.maxWriteChunk = 3;
  const Pipe pipe = os.createPipe().value;
  const std::string block = testing::sampleKey().block();
  EXPECT_TRUE(copyBlock(os, UniqueHandle(os, pipe.write), block).ok());
  EXPECT_EQ(os.childInput(), block);
  // 47 bytes at 3 a write make 15 full writes and a last one of 2.
  EXPECT_EQ(os.count(Op::write), 16);
}

TEST(CopyBlock, StopsAtTheFirstFailedWrite) {
  FakeOs os;
  os.maxWriteChunk = 4;
  // The first write delivers "0123" and the second fails with 232. That error is skipped, so the
  // status is a success although six bytes were never sent. What matters is that no third write
  // follows.
  os.failCall(Op::write, 232, 2);
  const Pipe pipe = os.createPipe().value;
  EXPECT_TRUE(copyBlock(os, UniqueHandle(os, pipe.write), "0123456789").ok());
  EXPECT_EQ(os.childInput(), "0123");
  EXPECT_EQ(os.count(Op::write), 2);
}

// A write that takes no bytes must end the copy with an error. Treated as a partial write, it
// would be repeated without ever making progress.
TEST(CopyBlock, APipeThatTakesNothingIsAWriteFailure) {
  FakeOs os;
  os.pipeAcceptsNothing = true;
  const Pipe pipe = os.createPipe().value;
  const Status status = copyBlock(os, UniqueHandle(os, pipe.write), "0123456789");
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().text, "write |1: the pipe accepted no bytes");
  EXPECT_EQ(os.count(Op::write), 1);
  EXPECT_TRUE(os.childInputClosed());
}

TEST(KeyCopier, DeliversOnItsOwnThreadAndHandsBackTheResult) {
  FakeOs os;
  const Pipe pipe = os.createPipe().value;
  os.failCall(Op::write, 5);
  // Declared outside the inner scope, so the bytes the copier reads outlive the copier and its
  // thread.
  std::string block = "abc";
  {
    // The scope destroys the copier before the open handles are compared below, since its
    // destructor may be what gives up the thread handle.
    KeyCopier copier;
    ASSERT_TRUE(copier.start(os, UniqueHandle(os, pipe.write), block).ok());
    const Status result = copier.take();
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().text, "write |1: message 5");
    EXPECT_TRUE(os.childInputClosed());
  }
  // Only the read end is left, which this test never hands over. The write end went to the copier.
  EXPECT_EQ(os.openHandles(), std::set<Handle>{pipe.read}) << "the thread's handle is closed";
}

// The key must not stay in memory while the child runs, however the copy
// went: the copier clears the block as soon as it has closed the pipe.
TEST(KeyCopier, ClearsTheBlockOnceDone) {
  // Both outcomes are needed: clearing the block on the success path alone would leave the key in
  // memory after a failed write.
  for (const bool writeFails : {false, true}) {
    FakeOs os;
    const Pipe pipe = os.createPipe().value;
    if (writeFails) os.failCall(Op::write, 5);
    std::string block = "secret\r\n";
    KeyCopier copier;
    ASSERT_TRUE(copier.start(os, UniqueHandle(os, pipe.write), block).ok());
    (void)copier.take();
    // Looked at only after take() has handed back the result, because until then the copier thread
    // may still be using the block. Six letters and CRLF make the eight zeros.
    EXPECT_EQ(block, std::string(8, '\0')) << (writeFails ? "failed write" : "delivered");
    if (!writeFails) {
      EXPECT_EQ(os.childInput(), "secret\r\n");
    }
  }
}

// A copier that cannot start is a report, and its write end is closed, or
// the child would wait for end of input forever.
TEST(KeyCopier, StartFailures) {
  struct Case {
    const char* name;
    bool fails;
    bool throws;
    const char* expected;
  };
  // Starting can fail by an error code or by an exception. Both must come back as a Status with
  // the same prefix, so start lets no exception out.
  const Case cases[] = {
      {"CreateThread fails", true, false, "start key copier: message 8"},
      {"out of memory", false, true, "start key copier: std::bad_alloc"},
  };
  for (const Case& c : cases) {
    FakeOs os;
    const Pipe pipe = os.createPipe().value;
    if (c.fails) os.failCall(Op::startThread, 8);
    os.threadStartThrows = c.throws;
    KeyCopier copier;
    std::string block = "abc";
    const Status status = copier.start(os, UniqueHandle(os, pipe.write), block);
    ASSERT_FALSE(status.ok()) << c.name;
    EXPECT_EQ(status.error().text, c.expected) << c.name;
    EXPECT_TRUE(os.childInputClosed()) << c.name;
    EXPECT_EQ(os.childInput(), "") << c.name;
  }
}

}  // namespace
}  // namespace launcher
