// The C++ source of one archive's build settings.
#pragma once

#include <string>

#include "key_file.hpp"

namespace launcher {

// Digests as raw bytes. The key fields are stored masked with a mask derived
// from these inputs, so the same inputs always give the same source.
std::string settingsSource(const std::string& md5, const std::string& sha1, const KeyFields& key);

// Whether text, as bytes or as UTF-16LE, occurs in haystack.
bool containsInEitherEncoding(const std::string& haystack, const std::string& text);

}  // namespace launcher
