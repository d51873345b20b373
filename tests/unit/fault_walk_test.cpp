// Every Windows call of a whole run, failed in turn: the call sites come from
// a recorded happy run, so a new call in the launcher is walked without
// anyone listing it here.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <optional>
#include <set>

#include "failure_texts.hpp"
#include "fake_os.hpp"
#include "md5.hpp"
#include "sha1.hpp"
#include "test_support.hpp"
#include "launch.hpp"

namespace launcher {
namespace {

using testing::FakeOs;
using testing::Op;
using testing::digestOf;

const std::string kArchive = "encrypted archive bytes, a few reads long";

// Error numbers each operation plausibly fails with on Windows.
const std::map<Op, std::vector<std::uint32_t>> kErrors = {
    {Op::fullPathName, {123, 206}},
    {Op::openForReading, {2, 5, 32}},
    {Op::read, {6, 23}},
    {Op::isDirectory, {2, 5}},
    {Op::createPipe, {8}},
    {Op::duplicateInheritable, {6}},
    {Op::createProcess, {2, 5, 193}},
    {Op::startThread, {8}},
    {Op::waitForProcess, {6}},
    {Op::exitCode, {5, 6}},
    {Op::write, {5, 109, 232}},
    {Op::close, {6}},
};

// One way to set the fake up; the chunked one gives the archive passes and
// the key block several calls each, so failures in the middle get walked.
struct Fixture {
  const char* name;
  std::size_t readChunk;
  std::size_t writeChunk;
};

struct Outcome {
  int status = 0;
  std::vector<Op> calls;
  std::vector<Handle> closed;
  Handle pipeWrite = 0;
  std::vector<std::u16string> checked;
  std::set<Handle> open;
  std::vector<Handle> processes;  // of the children created
  std::vector<Handle> writes;     // the handle of every write, in order
  std::size_t children = 0;
  std::string input;
  bool inputClosed = false;
  bool inputEnded = true;
  std::string stderrBytes;
};

class FaultWalk : public ::testing::Test {
 protected:
  Outcome run(const Fixture& fixture, std::optional<std::pair<Op, int>> site = std::nullopt, std::uint32_t error = 0) {
    FakeOs fake;
    fake.addFile(testing::kArchiveName, kArchive);
    fake.addFile("jre\\bin\\java.exe", "MZ");
    fake.readChunk = fixture.readChunk;
    fake.maxWriteChunk = fixture.writeChunk;
    // As a real child does; it also fixes the order of the two threads'
    // calls, which the walk's numbering needs.
    fake.childReadsInput = true;
    if (site) fake.failCall(site->first, error, site->second);

    Outcome r;
    r.status = runLauncher(fake, testing::kLaunchArgs, Vrel{md5, sha1}, key.record());
    r.calls = fake.calls();
    r.closed = fake.closedHandles();
    r.pipeWrite = fake.pipeWriteEnd();
    r.checked = fake.checkedPaths();
    r.open = fake.openHandles();
    r.processes = fake.processHandles();
    r.writes = fake.writeTargets();
    r.children = fake.createdProcesses().size();
    r.input = fake.childInput();
    r.inputClosed = fake.childInputClosed();
    r.inputEnded = !fake.inputNeverEnded();
    r.stderrBytes = fake.stderrBytes();
    return r;
  }

  const testing::MaskedKey key = testing::sampleKey();
  const std::string block = key.block();
  const std::string md5 = digestOf(Md5(), kArchive);
  const std::string sha1 = digestOf(Sha1(), kArchive);
};

// The nth call of op in a run's call list (nth from 1): its index.
std::size_t indexOf(const std::vector<Op>& calls, Op op, int nth) {
  int seen = 0;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    if (calls[i] == op && ++seen == nth) return i;
  }
  return calls.size();
}

// What failing the nth call of op does to a run, told from the happy run:
// nothing when the launcher carries on regardless, else the report's text.
std::optional<std::string> expectedFailure(const Outcome& happy, Op op, int nth, std::uint32_t error) {
  switch (op) {
    case Op::isDirectory:
      // A candidate that was missing anyway changes nothing.
      if (happy.checked.at(nth - 1) != u"jre\\bin\\java.exe") return std::nullopt;
      break;
    case Op::write:
      // The child has ended or closed its input: not the launcher's fault.
      if (error == kErrorBrokenPipe || error == kErrorNoData) return std::nullopt;
      break;
    case Op::close:
      // Only the write end's close tells whether the child got the block.
      if (happy.closed.at(nth - 1) != happy.pipeWrite) return std::nullopt;
      break;
    default:
      break;
  }
  return testing::failureText(op, error);
}

TEST_F(FaultWalk, EveryCallOfAWholeRunFailingInTurn) {
  const Fixture fixtures[] = {
      {"whole reads and writes", 0, 0},
      {"chunked reads and writes", 16, 20},
  };
  int points = 0;
  int sites = 0;
  int ignored = 0;
  for (const Fixture& fixture : fixtures) {
    const Outcome happy = run(fixture);
    ASSERT_EQ(happy.status, 0) << fixture.name;
    ASSERT_TRUE(happy.inputEnded) << fixture.name << ": waited for a child whose input never ended";
    ASSERT_EQ(happy.stderrBytes, "") << fixture.name;
    // Compared as booleans: a failure must not print the block.
    ASSERT_TRUE(happy.input == block) << fixture.name;
    ASSERT_TRUE(happy.open.empty()) << fixture.name;
    const std::size_t creation = indexOf(happy.calls, Op::createProcess, 1);
    ASSERT_LT(creation, happy.calls.size()) << fixture.name;

    std::map<Op, int> seen;
    for (std::size_t index = 0; index < happy.calls.size(); ++index) {
      const Op op = happy.calls[index];
      const int nth = ++seen[op];
      ++sites;
      for (const std::uint32_t error : kErrors.at(op)) {
        ++points;
        const std::string name = std::string(fixture.name) + ": " + testing::opName(op) + " #" +
                                 std::to_string(nth) + " failing with " + std::to_string(error);
        const Outcome r = run(fixture, std::pair{op, nth}, error);
        const std::optional<std::string> failure = expectedFailure(happy, op, nth, error);
        const bool childBefore = index > creation;

        EXPECT_TRUE(r.inputEnded) << name << ": waited for a child whose input never ended";
        // Up to the failing call the run is the happy one.
        ASSERT_GE(r.calls.size(), index + 1) << name;
        EXPECT_TRUE(std::equal(happy.calls.begin(), happy.calls.begin() + index + 1, r.calls.begin())) << name;

        if (!failure) {
          ++ignored;
          EXPECT_EQ(r.status, 0) << name;
          EXPECT_EQ(r.stderrBytes, "") << name;
          EXPECT_EQ(r.children, 1u) << name;
          // A skipped write leaves the child what it took before the failure.
          if (op == Op::write) {
            EXPECT_TRUE(block.substr(0, r.input.size()) == r.input) << name;
          } else {
            EXPECT_TRUE(r.input == block) << name;
          }
        } else {
          EXPECT_EQ(r.status, 2) << name;
          EXPECT_EQ(r.stderrBytes.substr(0, r.stderrBytes.find('\n') + 1), "panic: " + *failure + "\n") << name;
          EXPECT_EQ(r.children, childBefore ? 1u : 0u) << name << ": no child before the run step, none after it failed";
          if (!childBefore) {
            EXPECT_TRUE(r.input.empty()) << name;
          }

          // After the failure: cleanup, the report, the remaining candidates
          // of a failed lookup, and, with a child running, the rest of its
          // copy and its wait; no further step.
          for (std::size_t later = index + 1; later < r.calls.size(); ++later) {
            const Op next = r.calls[later];
            const bool allowed = next == Op::close || next == Op::write ||
                                 (op == Op::isDirectory && next == Op::isDirectory) ||
                                 (childBefore && (next == Op::waitForProcess || next == Op::exitCode));
            EXPECT_TRUE(allowed) << name << ": " << testing::opName(next) << " ran after it";
          }
          // Before a child exists the only thing written is the report.
          if (!childBefore) {
            for (const Handle written : r.writes) {
              EXPECT_EQ(written, FakeOs::kStdError) << name << ": wrote somewhere other than the report";
            }
          }
        }

        // The report is the only thing the launcher writes itself.
        EXPECT_EQ(r.stderrBytes.find(testing::kSamplePassword), std::string::npos) << name;
        EXPECT_EQ(r.stderrBytes.find("AES/CBC"), std::string::npos) << name;

        if (r.children == 1) {
          EXPECT_TRUE(r.inputClosed) << name << ": the child's input never ended";
        }
        // Only a child whose wait failed keeps its process handle to the end.
        const bool waitFailed = failure && (op == Op::waitForProcess || op == Op::exitCode);
        EXPECT_EQ(r.open, waitFailed ? std::set<Handle>(r.processes.begin(), r.processes.end()) : std::set<Handle>{})
            << name << ": left open";
      }
    }
  }
  std::cout << "[ fault walk ] " << points << " fault points over " << sites << " call sites, " << ignored
            << " of them ignored by the launcher\n";
  RecordProperty("fault_points", points);
  RecordProperty("call_sites", sites);
}

}  // namespace
}  // namespace launcher
