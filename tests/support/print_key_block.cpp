// Test tool: reads the settings record out of a filled launcher exe and
// prints what the launcher itself makes of it, with its own reading,
// unmasking and composing code, so that a test can hold the packer's
// filling against the launcher's reading byte for byte.
//
//   print_key_block EXE             the key block, raw, on standard output
//   print_key_block --digests EXE   the expected MD5 and SHA-1, in hex
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "hex.hpp"
#include "key_block.hpp"
#include "settings/record.hpp"

using namespace launcher;

namespace {

int fail(const std::string& message) {
  std::cerr << "print_key_block: " << message << "\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const bool digests = argc == 3 && std::string(argv[1]) == "--digests";
  if (argc != 2 && !digests) return fail("usage: print_key_block [--digests] EXE");
  const std::string path = argv[argc - 1];
  std::ifstream file(path, std::ios::binary);
  const std::string image{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  if (!file.good() && !file.eof()) return fail(path + ": cannot be read");

  const std::string marker(reinterpret_cast<const char*>(facts::kRecordMarker), sizeof facts::kRecordMarker);
  const std::size_t at = image.find(marker);
  if (at == std::string::npos || image.find(marker, at + 1) != std::string::npos) {
    return fail(path + ": the settings record's marker is not there exactly once");
  }
  if (image.size() - at < sizeof(SettingsRecord)) return fail(path + ": the settings record is cut short");
  SettingsRecord record;
  std::memcpy(&record, image.data() + at, sizeof record);

  const Settings settings = readRecord(record);
  if (digests) {
    std::cout << toHex(std::string(settings.vrel.md5)) << " " << toHex(std::string(settings.vrel.sha1)) << "\n";
    return 0;
  }
  std::string key;
  {
    KeyText fields;
    revealKey(settings.vrelKey, fields);
    composeKey(fields, key);
  }
  std::fwrite(key.data(), 1, key.size(), stdout);
  return 0;
}
