#include "command_line.hpp"

namespace launcher {

// | entry          | written as        |
// |----------------|-------------------|
// | jre\bin\java   | jre\bin\java      |
// | a b            | "a b"             |
// | say "hi"       | "say \"hi\""      |
// | a\"b           | a\\\"b            |
// | C:\dir name\   | "C:\dir name\\"   |
// | (empty)        | ""                |
std::string escapeArgument(const std::string& argument) {
  if (argument.empty()) return "\"\"";
  const bool hasSpace = argument.find_first_of(" \t") != std::string::npos;
  const bool hasSpecial = argument.find_first_of("\"\\") != std::string::npos;
  if (!hasSpace && !hasSpecial) return argument;
  if (!hasSpecial) return "\"" + argument + "\"";

  std::string out;
  if (hasSpace) out += '"';
  std::size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
    } else if (c == '"') {
      // A run of n backslashes before a quote becomes 2n + 1 and the quote.
      out.append(backslashes + 1, '\\');
      backslashes = 0;
    } else {
      backslashes = 0;
    }
    out += c;
  }
  if (hasSpace) {
    // The closing quote must not be escaped by a trailing run.
    out.append(backslashes, '\\');
    out += '"';
  }
  return out;
}

std::string composeCommandLine(const std::vector<std::string>& arguments) {
  std::string line;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) line += ' ';
    line += escapeArgument(arguments[i]);
  }
  return line;
}

std::string quoteName(const std::string& name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace launcher
