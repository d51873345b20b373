// A message digest in its initial state: takes its input in pieces of any
// size, in order, then yields its sum (the raw digest bytes).
#pragma once

#include <cstddef>
#include <string>

namespace launcher {

class Digest {
 public:
  virtual ~Digest() = default;
  virtual void update(const unsigned char* data, std::size_t size) = 0;
  // The raw digest bytes; the digest is finished and must not be updated again.
  virtual std::string sum() = 0;
};

}  // namespace launcher
