// Test tool: writes the key block the launcher composes for a key file to
// standard output, so the runtime side can be tried on the very same bytes.
#include <cstdio>
#include <iostream>
#include <string>

#include "key_file.hpp"
#include "vrel.hpp"

using namespace launcher;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: print_key_block KEYFILE\n";
    return 1;
  }
  const Result<KeyFields> key = readKeyFile(argv[1]);
  if (!key) {
    std::cerr << key.error().text << "\n";
    return 1;
  }
  KeyText fields;
  fields.algorithm = key.value().algorithm;
  fields.keysize = key.value().keysize;
  fields.ivsize = key.value().ivsize;
  fields.password = key.value().password;
  std::string block;
  composeKey(fields, block);
  std::fwrite(block.data(), 1, block.size(), stdout);
  return 0;
}
