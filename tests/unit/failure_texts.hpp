// The report's first line when one call of the fake layer fails: one table,
// the oracle of every test that fails calls (the launch tests and the fault
// walk), so that the two cannot come to expect different texts.
#pragma once

#include <cstdint>
#include <string>

#include "fake_os.hpp"
#include "test_support.hpp"

namespace launcher::testing {

struct FailureText {
  Op op;
  std::string text;   // the failure's text up to the system's message
  bool withMessage;   // whether the fake's "message N" follows
};

inline const FailureText kFailureTexts[] = {
    {Op::fullPathName, "", true},
    {Op::openForReading, "open " + kArchivePath + ": ", true},
    {Op::read, "read " + kArchivePath + ": ", true},
    // Losing the one candidate found leaves none: the fixtures have no other.
    {Op::isDirectory, "exec: \"jre\\\\bin\\\\java\": file does not exist", false},
    {Op::createPipe, "pipe: ", true},
    {Op::duplicateInheritable, "fork/exec jre\\bin\\java.exe: ", true},
    {Op::createProcess, "fork/exec jre\\bin\\java.exe: ", true},
    {Op::startThread, "start key copier: ", true},
    {Op::waitForProcess, "WaitForSingleObject: ", true},
    {Op::exitCode, "GetExitCodeProcess: ", true},
    {Op::write, "write |1: ", true},
    {Op::close, "close |1: ", true},
};

// The text of the report when op fails with error and the launcher gives up.
inline std::string failureText(Op op, std::uint32_t error) {
  for (const FailureText& row : kFailureTexts) {
    if (row.op == op) return row.text + (row.withMessage ? "message " + std::to_string(error) : "");
  }
  return std::string("<no row for ") + opName(op) + ">";
}

}  // namespace launcher::testing
