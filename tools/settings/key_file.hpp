// The key file: four lines (algorithm, keysize, ivsize, password), each ended
// by LF or CR LF, whose fields keep the key rule (key_rule.hpp). Failure
// messages name the file and the fault, never its content; the packer
// (java/packer/src/vrelrt/packer/KeyFile.java) words them the same.
#pragma once

#include <string>

#include "result.hpp"

namespace launcher {

struct KeyFields {
  std::string algorithm;
  std::string keysize;
  std::string ivsize;
  std::string password;
};

// Whether the fields must keep the key rule, or only the file its shape: the
// latter only for tests that give the launcher blocks no archive could use.
enum class KeyCheck { rule, shapeOnly };

Result<KeyFields> parseKeyFile(const std::string& name, const std::string& content, KeyCheck check = KeyCheck::rule);
Result<KeyFields> readKeyFile(const std::string& path, KeyCheck check = KeyCheck::rule);

}  // namespace launcher
