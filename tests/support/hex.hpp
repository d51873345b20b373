// Digests written as hexadecimal text.
#pragma once

#include <string>

#include "result.hpp"

namespace launcher {

std::string toHex(const std::string& bytes);
// Exactly 2 * size hexadecimal digits, either case; what names the value in
// the failure text.
Result<std::string> fromHex(const std::string& text, std::size_t size, const std::string& what);

}  // namespace launcher
