// UTF-8 and UTF-16 conversions. Malformed input never fails: every byte or
// unit that does not form a character becomes U+FFFD.
#pragma once

#include <string>

namespace launcher {

std::u16string utf8ToUtf16(const std::string& text);
std::string utf16ToUtf8(const std::u16string& text);

// ASCII letters to lower case; other bytes unchanged.
std::string toLowerAscii(std::string text);

}  // namespace launcher
