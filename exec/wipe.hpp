// Clearing secrets from memory once they have served.
#pragma once

#include <span>
#include <string>

namespace launcher {

// Every byte of text set to zero, its size kept. The writes are volatile, so
// the compiler cannot drop them as stores to memory that is about to be freed.
void wipe(std::span<char> bytes);
inline void wipe(std::string& text) { wipe(std::span<char>(text)); }

}  // namespace launcher
