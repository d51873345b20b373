// Writes the build settings of one archive: its digests (computed from the
// archive, or given) and the key file's fields, masked.
//
//   settings_gen --key-file FILE (--archive FILE | --md5 HEX --sha1 HEX) --out FILE.cpp
//   settings_gen --archive-name        the name every launcher expects beside it
//
// --any-key-fields (anywhere) checks only the key file's shape, not the key
// rule: for tests that give the launcher blocks no archive could use.
//
// Prints the two digests it embedded; never the key.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <vector>

#include "built_in.hpp"
#include "hex.hpp"
#include "key_file.hpp"
#include "md5.hpp"
#include "settings_source.hpp"
#include "sha1.hpp"

using namespace launcher;

namespace {

int fail(const std::string& message) {
  std::cerr << "settings_gen: " << message << "\n";
  return 1;
}

struct ArchiveDigests {
  std::string md5;
  std::string sha1;
};

Result<ArchiveDigests> digestFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return Error{"archive " + path + ": cannot be read", "settings"};
  Md5 md5;
  Sha1 sha1;
  std::string chunk(1 << 17, '\0');
  while (file) {
    file.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    const auto got = static_cast<std::size_t>(file.gcount());
    md5.update(reinterpret_cast<const unsigned char*>(chunk.data()), got);
    sha1.update(reinterpret_cast<const unsigned char*>(chunk.data()), got);
  }
  if (file.bad()) return Error{"archive " + path + ": read failed", "settings"};
  return ArchiveDigests{md5.sum(), sha1.sum()};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--archive-name") {
    std::cout << kArchiveName << "\n";
    return 0;
  }
  std::vector<std::string> args(argv + 1, argv + argc);
  KeyCheck check = KeyCheck::rule;
  for (auto it = args.begin(); it != args.end();) {
    if (*it != "--any-key-fields") {
      ++it;
      continue;
    }
    check = KeyCheck::shapeOnly;
    it = args.erase(it);
  }
  std::map<std::string, std::string> options;
  for (std::size_t i = 0; i < args.size(); i += 2) {
    const std::string name = args[i];
    if (name != "--key-file" && name != "--archive" && name != "--md5" && name != "--sha1" && name != "--out") {
      return fail("unknown option " + name);
    }
    if (i + 1 >= args.size()) return fail(name + " needs a value");
    options[name] = args[i + 1];
  }
  if (!options.count("--key-file") || !options.count("--out")) return fail("--key-file and --out are required");
  const bool fromArchive = options.count("--archive") != 0;
  const bool given = options.count("--md5") || options.count("--sha1");
  if (fromArchive == given) return fail("give either --archive or both --md5 and --sha1");

  ArchiveDigests digests;
  if (fromArchive) {
    Result<ArchiveDigests> computed = digestFile(options["--archive"]);
    if (!computed) return fail(computed.error().text);
    digests = computed.value();
  } else {
    if (!options.count("--md5") || !options.count("--sha1")) return fail("--md5 and --sha1 go together");
    Result<std::string> md5 = fromHex(options["--md5"], 16, "--md5");
    if (!md5) return fail(md5.error().text);
    Result<std::string> sha1 = fromHex(options["--sha1"], 20, "--sha1");
    if (!sha1) return fail(sha1.error().text);
    digests = {md5.value(), sha1.value()};
  }

  const Result<KeyFields> key = readKeyFile(options["--key-file"], check);
  if (!key) return fail(key.error().text);

  const Result<std::string> source = settingsSource(digests.md5, digests.sha1, key.value());
  if (!source) return fail(source.error().text);
  std::ofstream out(options["--out"], std::ios::binary | std::ios::trunc);
  out << source.value();
  out.close();
  if (!out) return fail("cannot write " + options["--out"]);
  std::cout << "MD5   " << toHex(digests.md5) << "\nSHA-1 " << toHex(digests.sha1) << "\n";
  return 0;
}
