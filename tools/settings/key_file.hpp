// The key file: four lines (algorithm, keysize, ivsize, password), each ended
// by LF or CR LF. Failure messages name the file and the fault, never its
// content.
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
