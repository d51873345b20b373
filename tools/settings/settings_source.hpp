// The C++ source of one archive's build settings.
#pragma once

#include <cstdint>
#include <string>

#include "key_file.hpp"
#include "result.hpp"

namespace launcher {

// One byte of a mask stream, advancing its state.
using MaskByte = unsigned char (*)(std::uint64_t& state);
unsigned char splitMix(std::uint64_t& state);

// Digests as raw bytes. The key fields are stored masked with a mask stream
// seeded from these inputs, so the same inputs always give the same source.
// A mask that leaves the password readable in the stored bytes is replaced
// by the next seed's, a bounded number of times.
[[nodiscard]] Result<std::string> settingsSource(const std::string& md5, const std::string& sha1, const KeyFields& key,
                                                 MaskByte nextMask = splitMix);

// Whether text, as bytes or as UTF-16LE, occurs in haystack.
bool containsInEitherEncoding(const std::string& haystack, const std::string& text);

}  // namespace launcher
