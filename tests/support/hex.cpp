/*
 * Converts between raw byte strings and hexadecimal text, writing lower case and reading either
 * case. Reading checks the length first, so the loop can take digits in pairs without running past
 * the end.
 */
#include "hex.hpp"

namespace launcher {
namespace {

int digitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string toHex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  // Unsigned, so that a byte such as 0xAF indexes digits[10] and digits[15] rather than a negative
  // place.
  for (unsigned char c : bytes) {
    text += digits[c >> 4];
    text += digits[c & 15];
  }
  return text;
}

Result<std::string> fromHex(const std::string& text, std::size_t size, const std::string& what) {
  if (text.size() != 2 * size) {
    return Error{what + ": expected " + std::to_string(2 * size) + " hexadecimal digits, got " +
                     std::to_string(text.size()) + " characters",
                 "settings"};
  }
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int high = digitValue(text[i]);
    const int low = digitValue(text[i + 1]);
    // Positions count from 1, and the high digit is named when both are bad.
    if (high < 0 || low < 0) return Error{what + ": not a hexadecimal digit at position " + std::to_string(high < 0 ? i + 1 : i + 2), "settings"};
    bytes.push_back(static_cast<char>(high * 16 + low));
  }
  return bytes;
}

}  // namespace launcher
