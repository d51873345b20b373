/*
 * Tests exit status text, executable lookup and child start-up against FakeOs, so no real process
 * is created. The start-up tests first arrange files, environment, handle values or failures in
 * the fake, then call runChild, which goes from finding the program to waiting for its end in one
 * call. Afterwards they read back the recorded ProcessRequest, the call counts and what reached
 * the child's standard input.
 */
#include <gtest/gtest.h>

#include "child.hpp"
#include "fake_os.hpp"
#include "utf.hpp"

namespace launcher {
namespace {

using testing::FakeOs;
using testing::Op;

// A UTF-16 literal with its embedded NULs, less the literal's own final NUL.
template <std::size_t N>
std::u16string units(const char16_t (&text)[N]) {
  // The length is passed because a string built from the pointer alone would stop at the first
  // embedded NUL.
  return std::u16string(text, N - 1);
}

TEST(ExitStatusText, DecimalBelow65536ElseHex) {
  // 65535 and 65536 sit on either side of the switch to hexadecimal; 3221225477 is 0xc0000005,
  // written without leading zeros or sign.
  const std::pair<std::uint32_t, const char*> cases[] = {
      {1, "exit status 1"},           {65535, "exit status 65535"},      {65536, "exit status 0x10000"},
      {3221225477u, "exit status 0xc0000005"}, {0xffffffffu, "exit status 0xffffffff"},
  };
  for (const auto& [code, text] : cases) EXPECT_EQ(exitStatusText(code), text) << code;
}

TEST(ResolveExecutable, CandidatesInOrder) {
  struct Case {
    const char* name;
    std::optional<std::u16string> pathext;
    std::vector<std::pair<std::string, bool>> present;  // relative name, is a directory
    const char* expected;                                // resolved path, or the failure text
    bool found;
  };
  // An unset PATHEXT falls back to a default list, while one holding only semicolons yields no
  // extensions, and just then the name is tried as it stands. With extensions to try, a directory
  // is skipped like a missing file; with none, it gives a different failure from a missing name.
  const Case cases[] = {
      {"default list finds .exe", std::nullopt, {{"jre\\bin\\java.exe", false}}, "jre\\bin\\java.exe", true},
      {".com before .exe by default", std::nullopt, {{"jre\\bin\\java.exe", false}, {"jre\\bin\\java.com", false}},
       "jre\\bin\\java.com", true},
      {"PATHEXT order", u".EXE;.COM", {{"jre\\bin\\java.exe", false}, {"jre\\bin\\java.com", false}},
       "jre\\bin\\java.exe", true},
      {"part without dot", u"EXE", {{"jre\\bin\\java.exe", false}}, "jre\\bin\\java.exe", true},
      {"directory passed over", std::nullopt, {{"jre\\bin\\java.com", true}, {"jre\\bin\\java.exe", false}},
       "jre\\bin\\java.exe", true},
      {"bare name never taken", std::nullopt, {{"jre\\bin\\java", false}},
       "exec: \"jre\\\\bin\\\\java\": file does not exist", false},
      {"only a directory", std::nullopt, {{"jre\\bin\\java.exe", true}},
       "exec: \"jre\\\\bin\\\\java\": file does not exist", false},
      {"empty list takes the bare name", u";;", {{"jre\\bin\\java", false}}, "jre\\bin\\java", true},
      {"empty list, missing name", u";", {},
       "exec: \"jre\\\\bin\\\\java\": CreateFile jre\\bin\\java: message 2", false},
      {"empty list, directory", u";", {{"jre\\bin\\java", true}}, "exec: \"jre\\\\bin\\\\java\": permission denied",
       false},
  };
  for (const Case& c : cases) {
    FakeOs os;
    // Left unset for nullopt, which differs from a value with no usable parts.
    if (c.pathext) os.variables[u"PATHEXT"] = *c.pathext;
    for (const auto& [name, directory] : c.present) os.addFile(name, "MZ", directory);
    const Result<std::string> resolved = resolveExecutable(os, "jre\\bin\\java");
    // Has to stop the test on a mismatch, since the next line reads the value or the error
    // depending on it.
    ASSERT_EQ(resolved.ok(), c.found) << c.name;
    EXPECT_EQ(c.found ? resolved.value() : resolved.error().text, c.expected) << c.name;
  }
}

// Gives each test a fresh fake holding java.exe and a command with one argument that needs
// quoting, a hidden window, both output handles and a two-line key block. Tests may still change
// os and cmd before calling runChild.
class ChildRun : public ::testing::Test {
 protected:
  void SetUp() override {
    os.addFile("jre\\bin\\java.exe", "MZ");
    initChildCommand(cmd, "jre\\bin\\java", {"-jar", "a b.vrel"});
    cmd.hideWindow = true;
    cmd.key = block;
    cmd.stdOutput = FakeOs::kStdOutput;
    cmd.stdError = FakeOs::kStdError;
  }
  FakeOs os;
  ChildCommand cmd;
  std::string block = "x\r\ny\r\n";
};

TEST_F(ChildRun, CreatesTheProcessAsAsked) {
  // Path and PATH are the same name apart from case; the later entry wins and the earlier one
  // disappears from the block.
  os.environment = {u"Path=C:\\bin", u"PATH=D:\\bin", u"A=1"};
  os.variables[u"SYSTEMROOT"] = u"C:\\Windows";
  ASSERT_TRUE(runChild(os, cmd).ok());
  ASSERT_EQ(os.createdProcesses().size(), 1u);
  const ProcessRequest request = os.createdProcesses()[0];
  EXPECT_EQ(request.applicationName, u"jre\\bin\\java.exe");
  EXPECT_EQ(request.commandLine, u"jre\\bin\\java -jar \"a b.vrel\"");
  // SYSTEMROOT is absent from the list, so it is appended with the value looked up in
  // os.variables. Each entry ends in a NUL, and one more ends the block.
  EXPECT_EQ(request.environment, units(u"PATH=D:\\bin\0A=1\0SYSTEMROOT=C:\\Windows\0\0"));
  EXPECT_EQ(request.creationFlags, 0x80400u);
  EXPECT_EQ(request.startupFlags, 0x101u);
  EXPECT_EQ(request.showWindow, 0u);
  EXPECT_TRUE(request.inheritHandles);
  EXPECT_EQ(request.inheritList, (std::vector<Handle>{request.stdInput, request.stdOutput, request.stdError}));
  EXPECT_NE(request.stdOutput, FakeOs::kStdOutput) << "the child gets inheritable copies";
  // The key block reaches the child through standard input, unchanged and followed by end of file.
  EXPECT_EQ(os.childInput(), "x\r\ny\r\n");
  EXPECT_TRUE(os.childInputClosed());
  EXPECT_TRUE(os.openHandles().empty());
}

TEST_F(ChildRun, WithoutOwnStandardHandlesOnlyStandardInputIsInherited) {
  // Zero means there is no handle to pass on, so it is neither duplicated nor listed.
  cmd.stdOutput = 0;
  cmd.stdError = 0;
  ASSERT_TRUE(runChild(os, cmd).ok());
  const ProcessRequest request = os.createdProcesses()[0];
  EXPECT_EQ(request.stdOutput, 0u);
  EXPECT_EQ(request.stdError, 0u);
  EXPECT_EQ(request.inheritList, std::vector<Handle>{request.stdInput});
  // The one duplicate is for the child's standard input.
  EXPECT_EQ(os.count(Op::duplicateInheritable), 1);
}

TEST_F(ChildRun, ConsolePseudoHandlesLeftOutOfTheListOnWindows7) {
  for (const NtVersion version : {NtVersion{6, 1}, NtVersion{6, 2}}) {
    // A fresh fake per version, as the fixture's own would carry over the earlier process and
    // handles.
    FakeOs local;
    local.addFile("jre\\bin\\java.exe", "MZ");
    local.version = version;
    // 0x7 is a console pseudo-handle of those systems; 0x10000007 is not.
    local.duplicateValues = {0x200, 0x7, 0x10000007};
    ChildCommand child;
    initChildCommand(child, "jre\\bin\\java", {});
    child.key = block;
    child.stdOutput = FakeOs::kStdOutput;
    child.stdError = FakeOs::kStdError;
    ASSERT_TRUE(runChild(local, child).ok());
    const ProcessRequest request = local.createdProcesses()[0];
    // The fake hands out duplicates in the order input, output, error. Standard output keeps 0x7
    // on both versions; only its place in the inherit list depends on the version.
    EXPECT_EQ(request.stdOutput, 0x7u);
    EXPECT_EQ(request.stdError, 0x10000007u);
    // Version 6.1 drops 0x7 from the list, 6.2 keeps all three.
    const std::vector<Handle> expected =
        version.minor == 1 ? std::vector<Handle>{0x200, 0x10000007} : std::vector<Handle>{0x200, 0x7, 0x10000007};
    EXPECT_EQ(request.inheritList, expected) << version.major << "." << version.minor;
  }
}

TEST_F(ChildRun, SystemRootAppendedWhenMissing) {
  // With no SYSTEMROOT variable either, the entry is still appended, with an empty value.
  os.environment = {u"A=1"};
  ASSERT_TRUE(runChild(os, cmd).ok());
  EXPECT_EQ(os.createdProcesses()[0].environment, units(u"A=1\0SYSTEMROOT=\0\0"));
}

TEST_F(ChildRun, EnvironmentFromUtf16WithUnpairedSurrogate) {
  // The lone surrogate becomes U+FFFD. The lower-case systemroot counts as present, so nothing is
  // appended.
  os.environment = {std::u16string{u'X', u'=', char16_t(0xD800)}, u"systemroot=C:\\W"};
  ASSERT_TRUE(runChild(os, cmd).ok());
  EXPECT_EQ(os.createdProcesses()[0].environment, units(u"X=\uFFFD\0systemroot=C:\\W\0\0"));
}

// Which failure the wait reports when several occur.
TEST_F(ChildRun, WaitFailureOrder) {
  struct Case {
    const char* name;
    Op failing;                    // Op::close: nothing fails in the wait itself
    WaitOutcome outcome;
    std::uint32_t exitCode;
    std::uint32_t writeError;      // 0: the copier succeeds
    const char* expected;          // nullptr: success
  };
  // A failed or unexpected wait comes first, then an unreadable exit code, then a nonzero one, and
  // last the copier's error. Write error 5 with exit code 1 therefore gives "exit status 1", and
  // shows only when the exit code is 0. Write error 232 counts as success there.
  const Case cases[] = {
      {"success", Op::close, WaitOutcome::signaled, 0, 0, nullptr},
      {"wait fails", Op::waitForProcess, WaitOutcome::signaled, 1, 5, "WaitForSingleObject: message 6"},
      {"unexpected wait result", Op::close, WaitOutcome::other, 1, 5, "os: unexpected result from WaitForSingleObject"},
      {"exit code unreadable", Op::exitCode, WaitOutcome::signaled, 1, 5, "GetExitCodeProcess: message 6"},
      {"exit code before copier", Op::close, WaitOutcome::signaled, 1, 5, "exit status 1"},
      {"copier when exit code 0", Op::close, WaitOutcome::signaled, 0, 5, "write |1: message 5"},
      {"skipped write, exit 0", Op::close, WaitOutcome::signaled, 0, 232, nullptr},
  };
  for (const Case& c : cases) {
    FakeOs local;
    local.addFile("jre\\bin\\java.exe", "MZ");
    local.waitOutcome = c.outcome;
    local.childExitCode = c.exitCode;
    // Op::close is only the table's mark for no failure, so it must not be passed on as a call to
    // fail.
    if (c.failing != Op::close) local.failCall(c.failing, 6);
    if (c.writeError != 0) local.failCall(Op::write, c.writeError);
    ChildCommand child;
    initChildCommand(child, "jre\\bin\\java", {});
    child.key = block;
    const Status status = runChild(local, child);
    if (c.expected == nullptr) {
      EXPECT_TRUE(status.ok()) << c.name;
    } else {
      ASSERT_FALSE(status.ok()) << c.name;
      EXPECT_EQ(status.error().text, c.expected) << c.name;
    }
    // The copier's result is always collected, so its pipe end is closed.
    EXPECT_TRUE(local.childInputClosed()) << c.name;
  }
}

}  // namespace
}  // namespace launcher
