#include "archive_check.hpp"

#include <vector>

#include "md5.hpp"
#include "path.hpp"
#include "sha1.hpp"
#include "system_message.hpp"
#include "unique_handle.hpp"
#include "utf.hpp"

namespace launcher {
namespace {

// Large enough that the per-call cost of ReadFile vanishes next to hashing,
// small enough to stay in the second-level cache.
constexpr std::size_t kReadChunk = 128 * 1024;

}  // namespace

// "open", "read" and the two "invalid jar with ..." texts are part of the
// launcher's reporting contract, byte for byte: tools that read its report
// match them.
Result<std::string> HASH(Os& os, const std::string& path, Digest& hash) {
  const Sys<Handle> opened = os.openForReading(utf8ToUtf16(extendedLengthPath(path)));
  if (!opened.ok()) return Error{"open " + path + ": " + systemMessage(os, opened.error), "archive check: open"};
  const UniqueHandle file(os, opened.value);

  std::vector<unsigned char> chunk(kReadChunk);
  for (;;) {
    const Sys<std::size_t> got = os.read(file.get(), chunk.data(), chunk.size());
    if (!got.ok()) return Error{"read " + path + ": " + systemMessage(os, got.error), "archive check: read"};
    if (got.value == 0) break;
    hash.update(chunk.data(), got.value);
  }
  return hash.sum();
}

Result<std::string> MD5(Os& os, const std::string& path) {
  Md5 hash;
  return HASH(os, path, hash);
}

Result<std::string> SHA1(Os& os, const std::string& path) {
  Sha1 hash;
  return HASH(os, path, hash);
}

Status verifyArchive(Os& os, const std::string& path, const Vrel& expected) {
  const Result<std::string> md5 = MD5(os, path);
  if (!md5) return md5.error();
  if (md5.value() != expected.md5) return Error{"invalid jar with MD5", "archive check: MD5"};
  const Result<std::string> sha1 = SHA1(os, path);
  if (!sha1) return sha1.error();
  if (sha1.value() != expected.sha1) return Error{"invalid jar with SHA-1", "archive check: SHA-1"};
  return {};
}

}  // namespace launcher
