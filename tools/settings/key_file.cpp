/*
 * Turns the text of a key file into four fields, or into an error that names the file. The reader
 * loads the bytes and hands them to the parser, which splits them at line feeds, checks the count
 * and then, unless just the shape is wanted, asks the key rule to judge the fields.
 */
#include "key_file.hpp"

#include "key_rule.hpp"

#include <fstream>
#include <iterator>
#include <vector>

namespace launcher {

Result<KeyFields> parseKeyFile(const std::string& name, const std::string& content, KeyCheck check) {
  const auto refuse = [&](const std::string& fault) { return Error{"key file " + name + ": " + fault, "key file"}; };
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < content.size()) {
    const std::size_t end = content.find('\n', start);
    if (end == std::string::npos) {
      return refuse("line " + std::to_string(lines.size() + 1) + " is not ended by a line feed");
    }
    std::string line = content.substr(start, end - start);
    // Takes off a single CR, so a line ending in CR CR LF still holds one and is refused below.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A CR or LF inside a field would break the lines the child reads.
    if (line.find('\r') != std::string::npos) {
      return refuse("line " + std::to_string(lines.size() + 1) + " holds a carriage return");
    }
    lines.push_back(line);
    start = end + 1;
  }
  // Empty content gives 0 lines and a blank fifth line gives 5. The test also keeps the indexes
  // below in range.
  if (lines.size() != 4) return refuse("has " + std::to_string(lines.size()) + " lines, expected 4");
  if (check == KeyCheck::rule) {
    const KeyFault fault = checkKeyFields(lines[0], lines[1], lines[2], lines[3]);
    if (fault != KeyFault::none) return refuse(keyFaultText(fault));
  }
  return KeyFields{lines[0], lines[1], lines[2], lines[3]};
}

Result<KeyFields> readKeyFile(const std::string& path, KeyCheck check) {
  // Binary mode, since a text stream on Windows would turn CR LF into LF before the parser sees
  // it.
  std::ifstream file(path, std::ios::binary);
  if (!file) return Error{"key file " + path + ": cannot be read", "key file"};
  const std::string content{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  if (file.bad()) return Error{"key file " + path + ": cannot be read", "key file"};
  return parseKeyFile(path, content, check);
}

}  // namespace launcher
