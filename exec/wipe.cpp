/*
 * Zeroes the caller's own memory in place; an empty span writes nothing.
 */
#include "wipe.hpp"

namespace launcher {

void wipe(std::span<char> bytes) {
  volatile char* data = bytes.data();
  for (std::size_t i = 0; i < bytes.size(); ++i) data[i] = 0;
}

}  // namespace launcher
