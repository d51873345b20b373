// Clearing secrets from memory once they have served.
#pragma once

#include <string>

namespace launcher {

// Every byte of text set to zero, its size kept. The writes are volatile, so
// the compiler cannot drop them as stores to memory that is about to be freed.
void wipe(std::string& text);

}  // namespace launcher
