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
  const KeyFields& fields = key.value();
  const std::string zeros(fields.algorithm.size() + fields.keysize.size() + fields.ivsize.size() + fields.password.size() + 1, '\0');
  const auto* noMask = reinterpret_cast<const unsigned char*>(zeros.data());
  const auto plain = [&](const std::string& text) {
    return MaskedText{reinterpret_cast<const unsigned char*>(text.data()), noMask, text.size()};
  };
  const std::string block = composeKey({plain(fields.algorithm), plain(fields.keysize), plain(fields.ivsize), plain(fields.password)});
  std::fwrite(block.data(), 1, block.size(), stdout);
  return 0;
}
