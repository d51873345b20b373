// What only the test allocator shows: the report when memory is exhausted,
// and no key field left in memory given back to the heap.
#include <gtest/gtest.h>

#include "fake_os.hpp"
#include "key_block.hpp"
#include "launch.hpp"
#include "md5.hpp"
#include "report.hpp"
#include "sha1.hpp"
#include "test_allocator.hpp"
#include "test_support.hpp"
#include "wipe.hpp"

namespace launcher {
namespace {

using testing::FakeOs;
using testing::Op;
using testing::digestOf;

const std::string kArchive = "encrypted archive bytes";

// Fields long enough to live on the heap, each unlike anything else there.
const testing::MaskedKey kLongKey("AES/GCM/NoPadding", "256", "128",
                                  "a long pass phrase, well past any small-string buffer: Qx7-Lorikeet-93");

void addShipment(FakeOs& os) {
  os.addFile(testing::kArchiveName, kArchive);
  os.addFile("jre\\bin\\java.exe", "MZ");
}

// The layer that runs out of memory at a chosen point: from the nth time the
// launcher asks for its standard error on, every allocation of the launcher
// fails. The first ask is for the child's, the second for the report's.
class ExhaustedOs final : public Os {
 public:
  ExhaustedOs(FakeOs& fake, int nth) : fake_(fake), nth_(nth) {}
  std::optional<std::u16string> formatMessage(std::uint32_t c, std::uint32_t l) override { return fake_.formatMessage(c, l); }
  Sys<std::u16string> fullPathName(const std::u16string& n) override { return fake_.fullPathName(n); }
  Sys<Handle> openForReading(const std::u16string& p) override { return fake_.openForReading(p); }
  Sys<std::size_t> read(Handle f, unsigned char* b, std::size_t s) override { return fake_.read(f, b, s); }
  Sys<bool> isDirectory(const std::u16string& p) override { return fake_.isDirectory(p); }
  std::optional<std::u16string> environmentVariable(const std::u16string& n) override { return fake_.environmentVariable(n); }
  std::vector<std::u16string> environmentStrings() override { return fake_.environmentStrings(); }
  NtVersion ntVersion() override { return fake_.ntVersion(); }
  Sys<Pipe> createPipe() override { return fake_.createPipe(); }
  Sys<Handle> duplicateInheritable(Handle h) override { return fake_.duplicateInheritable(h); }
  Sys<Process> createProcess(const ProcessRequest& r) override { return fake_.createProcess(r); }
  Sys<WaitOutcome> waitForProcess(Handle p) override { return fake_.waitForProcess(p); }
  Sys<std::uint32_t> exitCode(Handle p) override { return fake_.exitCode(p); }
  Sys<Handle> startThread(ThreadBody& b) override { return fake_.startThread(b); }
  void joinThread(Handle t) override { fake_.joinThread(t); }
  Sys<std::size_t> write(Handle h, const unsigned char* d, std::size_t s) override { return fake_.write(h, d, s); }
  Sys<Done> close(Handle h) override { return fake_.close(h); }
  Handle standardHandle(StdStream stream) override {
    if (stream == StdStream::error && ++asked_ == nth_) exhausted_.emplace();
    return fake_.standardHandle(stream);
  }
  bool isConsole(Handle h) override { return fake_.isConsole(h); }
  Sys<Done> writeConsole(Handle c, const std::u16string& t) override { return fake_.writeConsole(c, t); }
  void recover() { exhausted_.reset(); }

 private:
  FakeOs& fake_;
  int nth_;
  int asked_ = 0;
  std::optional<testing::FailingAllocations> exhausted_;
};

TEST(OutOfMemory, TheEndIsTheFixedReportAndExitStatus2) {
  if (!testing::allocatorInPlace()) GTEST_SKIP() << "another allocator is in place";
  struct Case {
    const char* name;
    int nth;                 // which ask for standard error exhausts memory
    Op failing;              // Op::fullPathName: none fails
  };
  const Case cases[] = {
      // The child's error stream: the run goes on to build its command.
      {"before the child starts", 1, Op::fullPathName},
      // The report's: a failure whose text cannot be composed.
      {"while the report is built", 2, Op::createPipe},
      {"while the report of a child's exit is built", 2, Op::exitCode},
  };
  const std::string md5 = digestOf(Md5(), kArchive), sha1 = digestOf(Sha1(), kArchive);
  for (const Case& c : cases) {
    FakeOs fake;
    addShipment(fake);
    if (c.failing != Op::fullPathName) fake.failCall(c.failing, 8);
    ExhaustedOs os(fake, c.nth);
    const int status = runLauncher(os, testing::kLaunchArgs, Vrel{md5, sha1}, testing::sampleKey().record());
    os.recover();
    EXPECT_EQ(status, 2) << c.name;
    EXPECT_EQ(fake.stderrBytes(), "panic: out of memory\n") << c.name;
  }
}

TEST(OutOfMemory, OtherExceptionsKeepTheirText) {
  FakeOs os;
  addShipment(os);
  os.throwInCall(Op::createProcess);
  const std::string md5 = digestOf(Md5(), kArchive), sha1 = digestOf(Sha1(), kArchive);
  EXPECT_EQ(runLauncher(os, testing::kLaunchArgs, Vrel{md5, sha1}, testing::sampleKey().record()), 2);
  const std::string report = os.stderrBytes();
  EXPECT_EQ(report.substr(0, report.find('\n')), "panic: fake layer: createProcess threw");
  EXPECT_TRUE(os.openHandles().empty());
}

// Freed blocks are searched for the key's fields: a KeyText that does not
// wipe, or a key that outgrows its reserve and leaves its first buffer to
// the heap, shows here.
TEST(FreedMemory, HoldsNoKeyField) {
  if (!testing::allocatorInPlace()) GTEST_SKIP() << "another allocator is in place";
  const std::vector<std::string> fields = {"AES/GCM/NoPadding", "a long pass phrase, well past any small-string buffer: Qx7-Lorikeet-93"};
  {
    // The search itself: an unwiped string given back is found.
    testing::FreedBlockWatch watch(fields);
    watch.start();
    delete new std::string(fields[1]);
    EXPECT_EQ(watch.found(), std::vector<std::string>{fields[1]});
  }
  const std::string md5 = digestOf(Md5(), kArchive), sha1 = digestOf(Sha1(), kArchive);
  struct Case {
    const char* name;
    Op failing;  // Op::fullPathName: none fails
  };
  const Case cases[] = {{"delivered", Op::fullPathName}, {"child not created", Op::createProcess},
                        {"write failed", Op::write}};
  for (const Case& c : cases) {
    FakeOs os;
    addShipment(os);
    if (c.failing != Op::fullPathName) os.failCall(c.failing, 5);
    testing::FreedBlockWatch watch(fields);
    watch.start();
    (void)launch(os, testing::kLaunchArgs, Vrel{md5, sha1}, kLongKey.record());
    EXPECT_EQ(watch.found(), std::vector<std::string>{}) << c.name;
  }
  {
    // The key block's own parts, alone.
    testing::FreedBlockWatch watch(fields);
    watch.start();
    std::string key;
    {
      KeyText text;
      revealKey(kLongKey.record(), text);
      composeKey(text, key);
    }
    wipe(key);
    key = std::string();
    EXPECT_EQ(watch.found(), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace launcher
