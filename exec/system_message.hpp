// The operating system's text for a Windows error number.
#pragma once

#include <cstdint>
#include <string>

#include "os.hpp"

namespace launcher {

// English (United States) first, then the system's default language; trailing
// CR and LF removed; "winapi error #N" when the system has no text at all.
std::string systemMessage(Os& os, std::uint32_t code);

}  // namespace launcher
