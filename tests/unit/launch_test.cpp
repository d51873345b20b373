/*
 * Drives a whole launch against a fake operating system that records calls, handles and bytes and
 * can fail or throw at a chosen call. The archive is checked against two digests, the child is
 * created, the key block goes to its input, and its exit code decides the result. launch returns
 * that result as a Status, while runLauncher turns it into a report on standard error and an exit
 * status, so tests use whichever level they check. Tests that try several failures build a new
 * FakeOs for each, because call counts and open handles add up within one.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "child.hpp"
#include "failure_texts.hpp"
#include "fake_os.hpp"
#include "md5.hpp"
#include "report.hpp"
#include "sha1.hpp"
#include "test_support.hpp"
#include "utf.hpp"
#include "launch.hpp"

namespace launcher {
namespace {

using testing::FakeOs;
using testing::Op;
using testing::digestOf;

const std::string kArchive = "encrypted archive bytes";
using testing::kArchiveName;
using testing::kArchivePath;

// Sets up a launch that succeeds: the digests are taken from the same bytes that the fake archive
// holds, and the Java runtime exists. A test then breaks one thing and sees what changes.
class Launch : public ::testing::Test {
 protected:
  void SetUp() override {
    md5 = digestOf(Md5(), kArchive);
    sha1 = digestOf(Sha1(), kArchive);
    os.addFile(kArchiveName, kArchive);
    os.addFile("jre\\bin\\java.exe", "MZ");
  }
  Status run() { return launch(os, testing::kLaunchArgs, Vrel{md5, sha1}, key.record()); }

  FakeOs os;
  testing::MaskedKey key = testing::sampleKey();
  std::string md5;
  std::string sha1;
};

TEST_F(Launch, HappyPathHandsTheBlockToTheChild) {
  ASSERT_EQ(runLauncher(os, testing::kLaunchArgs, Vrel{md5, sha1}, key.record()), 0);
  ASSERT_EQ(os.createdProcesses().size(), 1u);
  // Copied out of the fake, with the command line kept as the UTF-16 text that the process was
  // asked for.
  const ProcessRequest request = os.createdProcesses()[0];
  EXPECT_EQ(request.commandLine, utf8ToUtf16(testing::kCommandLine));
  // The runtime's window is hidden only when the startup flags say that
  // showWindow counts: SW_HIDE is 0, which is also the field's value unset.
  EXPECT_EQ(request.startupFlags & kStartfUseShowWindow, kStartfUseShowWindow);
  EXPECT_EQ(request.showWindow, kSwHide);
  EXPECT_TRUE(os.childInput() == key.block());
  // Both passes read the archive through its absolute path.
  EXPECT_EQ(os.openedPaths(), (std::vector<std::u16string>(2, utf8ToUtf16(kArchivePath))));
  EXPECT_TRUE(os.openHandles().empty());
  EXPECT_EQ(os.stderrBytes(), "");
}

// Every Windows operation of a run failing in turn.
TEST_F(Launch, EachOperationFailingInTurn) {
  struct Case {
    Op op;
    int nth;
    std::uint32_t error;
    bool childCreated;
  };
  // Listed by call and by which occurrence of it fails. Up to createProcess no child exists. From
  // waitForProcess on, the child is already running, so the launcher has to deal with it as well
  // as with the failure.
  const std::vector<Case> cases = {
      {Op::fullPathName, 1, 123, false},   {Op::openForReading, 1, 2, false},
      {Op::read, 1, 23, false},            {Op::openForReading, 2, 32, false},
      {Op::read, 3, 23, false},            {Op::isDirectory, 2, 5, false},
      {Op::createPipe, 1, 8, false},       {Op::duplicateInheritable, 1, 6, false},
      {Op::duplicateInheritable, 2, 6, false}, {Op::duplicateInheritable, 3, 6, false},
      {Op::createProcess, 1, 193, false},  {Op::waitForProcess, 1, 6, true},
      {Op::exitCode, 1, 5, true},          {Op::startThread, 1, 8, true},
      {Op::write, 1, 5, true},
  };
  for (const Case& c : cases) {
    FakeOs local;
    local.addFile(kArchiveName, kArchive);
    local.addFile("jre\\bin\\java.exe", "MZ");
    local.failCall(c.op, c.error, c.nth);
    const std::string name = std::string(testing::opName(c.op)) + " #" + std::to_string(c.nth);

    EXPECT_EQ(runLauncher(local, testing::kLaunchArgs, Vrel{md5, sha1}, key.record()), 2) << name;
    const std::string report = local.stderrBytes();
    // Only the first line is compared, since a report may go on after it. With no line end at all,
    // find gives npos, adding 1 wraps to 0, and the empty string fails the comparison.
    EXPECT_EQ(report.substr(0, report.find('\n') + 1), "panic: " + testing::failureText(c.op, c.error) + "\n") << name;
    EXPECT_EQ(local.createdProcesses().size(), c.childCreated ? 1u : 0u) << name;
    // A child whose wait failed keeps its process handle to the end.
    const bool waitFailed = c.op == Op::waitForProcess || c.op == Op::exitCode;
    const std::vector<Handle> children = local.processHandles();
    // A failed wait leaves just the process handles open. Any other failure must leave nothing.
    EXPECT_EQ(local.openHandles(), waitFailed ? std::set<Handle>(children.begin(), children.end()) : std::set<Handle>{})
        << name << ": left open";
    if (!c.childCreated) {
      EXPECT_EQ(local.childInput(), "") << name << ": nothing written";
    }

    // The calls stop at the failure, but for the cleanup of what is open.
    const std::vector<Op> calls = local.calls();
    // Finds the nth call of the failing operation. The counter lives inside the lambda, which is
    // why it is mutable.
    const auto failed = std::find_if(calls.begin(), calls.end(), [&, seen = 0](Op op) mutable {
      return op == c.op && ++seen == c.nth;
    });
    for (auto later = failed + 1; later != calls.end(); ++later) {
      // Writes are allowed because the copier runs on its own thread and may still be delivering
      // when the main thread meets the failure.
      const bool cleanup = *later == Op::close || *later == Op::write;
      // A child that was created is still waited for after a failure elsewhere, such as a copier
      // that did not start.
      const bool waiting = c.childCreated && (*later == Op::waitForProcess || *later == Op::exitCode);
      // A directory check that fails does not stop the search at once: further candidates may
      // still be asked about before the error is reported.
      const bool nextCandidate = c.op == Op::isDirectory && *later == Op::isDirectory;
      EXPECT_TRUE(cleanup || waiting || nextCandidate) << name << ": " << testing::opName(*later) << " ran after it";
    }
  }
}

// An exception from any call, on either thread, ends in a report and exit
// status 2, never past runLauncher; the copier's is its failure, not success.
// A close is left out: it runs in the owners' destructors, and CloseHandle
// allocates nothing that could throw.
TEST_F(Launch, AnExceptionInAnyCallIsReported) {
  const Op ops[] = {Op::fullPathName, Op::openForReading, Op::read,        Op::isDirectory,
                    Op::createPipe,   Op::duplicateInheritable, Op::createProcess, Op::startThread,
                    Op::waitForProcess, Op::exitCode,  Op::write};
  for (const Op op : ops) {
    FakeOs local;
    local.addFile(kArchiveName, kArchive);
    local.addFile("jre\\bin\\java.exe", "MZ");
    local.throwInCall(op);
    const std::string thrown = std::string("fake layer: ") + testing::opName(op) + " threw";
    // An exception in write happens on the copier's thread, and its own text does not reach the
    // report: a fixed one stands in. One from startThread gets the copier's prefix, and the others
    // appear as thrown.
    const std::string expected = op == Op::write         ? "write |1: the key copier failed"
                                 : op == Op::startThread ? "start key copier: " + thrown
                                                         : thrown;
    EXPECT_EQ(runLauncher(local, testing::kLaunchArgs, Vrel{md5, sha1}, key.record()), 2) << testing::opName(op);
    const std::string report = local.stderrBytes();
    EXPECT_EQ(report.substr(0, report.find('\n')), "panic: " + expected) << testing::opName(op);
    // Stricter than for error codes: even when the wait throws, the process handle has to be
    // closed.
    EXPECT_TRUE(local.openHandles().empty()) << testing::opName(op) << ": left open";
  }
}

TEST_F(Launch, FailedClosesOutsideTheCopierAreIgnored) {
  os.failCall(Op::close, 6, 1);  // the MD5 pass's file
  os.failCall(Op::close, 6, 3);  // the thread handle
  EXPECT_TRUE(run().ok());
}

TEST_F(Launch, FailedCloseOfTheWriteEndIsReported) {
  // Tied to the pipe's write end and not to a count of closes, so the test holds if other handles
  // are closed earlier. The child itself exits with 0, so the failed close alone turns the run
  // into a failure.
  os.pipeWriteCloseError = 6;
  const Status status = run();
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().text, "close |1: message 6");
}

TEST_F(Launch, ChildExitCodeDecides) {
  // 65536 has sixteen zero low bits and would look like success if cut to 16 bits. 3221225477 is
  // above the signed 32-bit range and would turn negative in an int.
  for (const std::uint32_t code : {1u, 65536u, 3221225477u}) {
    FakeOs local;
    local.addFile(kArchiveName, kArchive);
    local.addFile("jre\\bin\\java.exe", "MZ");
    local.childExitCode = code;
    const Status status = launch(local, testing::kLaunchArgs, Vrel{md5, sha1}, key.record());
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().text, exitStatusText(code));
  }
}

TEST_F(Launch, NoKeyFieldInAnyReport) {
  // The failures fall before the child exists, at its creation, during the copy and after the
  // wait, so reports from each stage are searched.
  for (const Op op : {Op::openForReading, Op::createProcess, Op::write, Op::exitCode}) {
    FakeOs local;
    local.addFile(kArchiveName, kArchive);
    local.addFile("jre\\bin\\java.exe", "MZ");
    local.failCall(op, 5);
    const Status status = launch(local, testing::kLaunchArgs, Vrel{md5, sha1}, key.record());
    ASSERT_FALSE(status.ok());
    const std::string report = reportText(status.error());
    // find returns a position, so a failure here prints a number and not the report with the
    // password in it.
    EXPECT_EQ(report.find(testing::kSamplePassword), std::string::npos) << testing::opName(op);
    EXPECT_EQ(report.find("AES/CBC"), std::string::npos) << testing::opName(op);
  }
}

}  // namespace
}  // namespace launcher
