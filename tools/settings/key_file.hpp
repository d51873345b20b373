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

Result<KeyFields> parseKeyFile(const std::string& name, const std::string& content);
Result<KeyFields> readKeyFile(const std::string& path);

}  // namespace launcher
