// The child's command line reads back, by CommandLineToArgvW's rules, as the
// list it was composed from. Input: the entries, separated by NUL bytes.
#include <string>
#include <vector>

#include "check.hpp"
#include "command_line.hpp"
#include "command_line_split.hpp"

namespace {

// Entry 0 names a file, and Windows file names hold no quote or control
// character; a name that ends in a backslash is a folder. Only such names are
// kept apart by their own rule.
std::string programName(const std::string& raw) {
  std::string name;
  for (char c : raw) {
    if (c != '"' && static_cast<unsigned char>(c) >= 0x20) name += c;
  }
  while (!name.empty() && name.back() == '\\') name.pop_back();
  return name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> args = fuzz::split(fuzz::bytes(data, size), '\0');
  args[0] = programName(args[0]);
  const std::string line = launcher::composeCommandLine(args);
  FUZZ_CHECK(launcher::testing::splitCommandLine(line) == args);
  return 0;
}
