#include "vrel.hpp"

#include "child.hpp"
#include "md5.hpp"
#include "path.hpp"
#include "report.hpp"
#include "sha1.hpp"
#include "system_message.hpp"
#include "utf.hpp"

namespace launcher {
namespace {

// Large enough that the per-call cost of ReadFile vanishes next to hashing,
// small enough to stay in the second-level cache.
constexpr std::size_t kReadChunk = 128 * 1024;

}  // namespace

Result<std::string> JAR(const std::vector<std::string>& args) {
  std::string name;
  for (std::size_t i = 1; i + 1 < args.size(); ++i) {
    if (args[i] == "-jar") name = args[i + 1];
  }
  if (name.empty()) return Error{"unspecified jar name", "launch: archive name"};
  return name;
}

Result<std::string> absolutePath(Os& os, const std::string& name) {
  const Sys<std::u16string> full = os.fullPathName(utf8ToUtf16(name));
  if (!full.ok()) return Error{systemMessage(os, full.error), "launch: absolute archive path"};
  return normalisePath(utf16ToUtf8(full.value));
}

Result<std::string> HASH(Os& os, const std::string& path, Digest& hash) {
  const Sys<Handle> file = os.openForReading(utf8ToUtf16(extendedLengthPath(path)));
  if (!file.ok()) return Error{"open " + path + ": " + systemMessage(os, file.error), "archive check: open"};

  std::vector<unsigned char> chunk(kReadChunk);
  for (;;) {
    const Sys<std::size_t> got = os.read(file.value, chunk.data(), chunk.size());
    if (!got.ok()) {
      Error failure{"read " + path + ": " + systemMessage(os, got.error), "archive check: read"};
      os.close(file.value);
      return failure;
    }
    if (got.value == 0) break;
    hash.update(chunk.data(), got.value);
  }
  os.close(file.value);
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

std::string revealText(const MaskedText& text) {
  std::string plain(text.size, '\0');
  for (std::size_t i = 0; i < text.size; ++i) plain[i] = static_cast<char>(text.masked[i] ^ text.mask[i]);
  return plain;
}

std::string composeKey(const VrelKey& record) {
  std::string key;
  key.reserve(record.algorithm.size + record.keysize.size + record.ivsize.size + record.password.size + 8);
  for (const MaskedText* field : {&record.algorithm, &record.keysize, &record.ivsize, &record.password}) {
    key += revealText(*field);
    key += "\r\n";
  }
  return key;
}

Status launch(Os& os, const std::vector<std::string>& args, const Vrel& expected, const VrelKey& record) {
  const Result<std::string> jar = JAR(args);
  if (!jar) return jar.error();
  const Result<std::string> path = absolutePath(os, jar.value());
  if (!path) return path.error();
  const Status verified = verifyArchive(os, path.value(), expected);
  if (!verified) return verified;

  const std::string& java = args[1];
  const std::vector<std::string> childArgs(args.begin() + 2, args.end());
  const std::string key = composeKey(record);

  ChildCommand cmd;
  initChildCommand(cmd, java, childArgs);
  cmd.hideWindow = true;
  cmd.input = key;
  cmd.stdOutput = os.standardHandle(StdStream::output);
  cmd.stdError = os.standardHandle(StdStream::error);
  return runChild(os, cmd);
}

int runLauncher(Os& os, const std::vector<std::string>& args, const Vrel& expected, const VrelKey& record) {
  const Status status = launch(os, args, expected, record);
  if (status) return 0;
  writeReport(os, status.error());
  return 2;
}

}  // namespace launcher
