// The shared table of key fields (tests/key_rules.txt), which the Java side's
// test runs through the packer and the loader, here through the native reader.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "key_file.hpp"

namespace launcher {
namespace {

// Turns a table field into the bytes it stands for. A field of two quotes is the empty string, a
// doubled backslash is one backslash, \xHH is the byte with that hex value, and other characters
// stand for themselves.
std::string unescape(const std::string& field) {
  if (field == "\"\"") return "";
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    // Tested before \x, so that an escaped backslash cannot start a hex escape: \\x41 yields the
    // four characters \x41, while \x41 yields A.
    if (field[i] == '\\' && i + 1 < field.size() && field[i + 1] == '\\') {
      out += '\\';
      ++i;
    } else if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] == 'x') {
      out += static_cast<char>(std::stoi(field.substr(i + 2, 2), nullptr, 16));
      // Three here and one from the loop step over the four characters of \xHH.
      i += 3;
    } else {
      out += field[i];
    }
  }
  return out;
}

std::vector<std::string> columns(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  // getline yields no column after a final tab, so an empty last field would leave the line one
  // column short.
  for (std::string column; std::getline(in, column, '\t');) out.push_back(column);
  return out;
}

TEST(KeyRule, SharedTable) {
  std::ifstream table(KEY_RULES_TABLE);
  ASSERT_TRUE(table) << KEY_RULES_TABLE;
  int cases = 0;
  for (std::string line; std::getline(table, line);) {
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string> c = columns(line);
    ASSERT_EQ(c.size(), 6u) << line;
    ++cases;
    const std::string content =
        unescape(c[1]) + "\n" + unescape(c[2]) + "\n" + unescape(c[3]) + "\r\n" + unescape(c[4]) + "\n";
    const Result<KeyFields> key = parseKeyFile("t.key", content);
    if (c[5] == "ok") {
      EXPECT_TRUE(key.ok()) << c[0] << (key.ok() ? "" : ": " + key.error().text);
    } else {
      ASSERT_FALSE(key.ok()) << c[0];
      EXPECT_EQ(key.error().text, "key file t.key: " + c[5]) << c[0];
    }
  }
  // Without this, a table holding nothing but comments and blank lines would pass.
  EXPECT_GT(cases, 0);
}

}  // namespace
}  // namespace launcher
