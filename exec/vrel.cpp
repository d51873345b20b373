/*
 * Checks the archive named on the command line against two expected digests and, only when both
 * match, unmasks the key fields and runs the command with them as its input. launch takes these
 * steps in order and stops at the first Error, so a failed check leaves the key masked and starts
 * no child. runLauncher turns the outcome into a report and an exit status.
 */
#include "vrel.hpp"

#include <exception>

#include "child.hpp"
#include "md5.hpp"
#include "path.hpp"
#include "report.hpp"
#include "sha1.hpp"
#include "system_message.hpp"
#include "unique_handle.hpp"
#include "utf.hpp"
#include "wipe.hpp"

namespace launcher {
namespace {

// Large enough that the per-call cost of ReadFile vanishes next to hashing,
// small enough to stay in the second-level cache.
constexpr std::size_t kReadChunk = 128 * 1024;

}  // namespace

Result<std::string> JAR(const std::vector<std::string>& args) {
  std::string name;
  // Starts after args[0] and stops one short of the end, so a final "-jar" with nothing after it
  // is ignored. With several pairs the last one wins.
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

// Feeds the file to the digest chunk by chunk, so memory use does not grow with the archive. The
// digest must be fresh, as earlier input would count towards the sum.
Result<std::string> HASH(Os& os, const std::string& path, Digest& hash) {
  const Sys<Handle> opened = os.openForReading(utf8ToUtf16(extendedLengthPath(path)));
  if (!opened.ok()) return Error{"open " + path + ": " + systemMessage(os, opened.error), "archive check: open"};
  const UniqueHandle file(os, opened.value);

  std::vector<unsigned char> chunk(kReadChunk);
  for (;;) {
    const Sys<std::size_t> got = os.read(file.get(), chunk.data(), chunk.size());
    if (!got.ok()) return Error{"read " + path + ": " + systemMessage(os, got.error), "archive check: read"};
    // A read of zero bytes is the end of the file; an empty file gives the digest of no data.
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

// Reads the whole file once per digest; SHA-1 is not computed when MD5 already differs. Both sides
// are raw bytes, not hex, and a difference in length is a mismatch too.
Status verifyArchive(Os& os, const std::string& path, const Vrel& expected) {
  const Result<std::string> md5 = MD5(os, path);
  if (!md5) return md5.error();
  if (md5.value() != expected.md5) return Error{"invalid jar with MD5", "archive check: MD5"};
  const Result<std::string> sha1 = SHA1(os, path);
  if (!sha1) return sha1.error();
  if (sha1.value() != expected.sha1) return Error{"invalid jar with SHA-1", "archive check: SHA-1"};
  return {};
}

KeyText::~KeyText() { wipe(); }

void KeyText::wipe() {
  // Qualified, because the member wipe hides the free function of that name.
  for (std::string* field : {&algorithm, &keysize, &ivsize, &password}) launcher::wipe(*field);
}

// Writes straight into the caller's string, so no temporary holds the plain text.
void revealText(const MaskedText& text, std::string& plain) {
  plain.assign(text.size, '\0');
  for (std::size_t i = 0; i < text.size; ++i) plain[i] = static_cast<char>(text.masked[i] ^ text.mask[i]);
}

void revealKey(const VrelKey& record, KeyText& fields) {
  revealText(record.algorithm, fields.algorithm);
  revealText(record.keysize, fields.keysize);
  revealText(record.ivsize, fields.ivsize);
  revealText(record.password, fields.password);
}

// One line per field in a fixed order, the last also ended by CR LF; an empty field still gives
// its line. The 8 is four line ends of two bytes: fields of 20, 3, 2 and 10 bytes need 43.
void composeKey(const KeyText& fields, std::string& block) {
  block.clear();
  // Room for all of it at once: a reallocation would leave a copy behind.
  block.reserve(fields.algorithm.size() + fields.keysize.size() + fields.ivsize.size() + fields.password.size() + 8);
  for (const std::string* field : {&fields.algorithm, &fields.keysize, &fields.ivsize, &fields.password}) {
    block += *field;
    block += "\r\n";
  }
}

// Needs at least two arguments. launch ensures this, since JAR succeeds only when "-jar" and a
// name follow args[0].
Status runWithKey(Os& os, const std::vector<std::string>& args, std::string& key) {
  // Runs after the command, and with it the copier, has gone, on every way
  // out: the copier clears the block when it is done, this covers a copier
  // that never ran and an exception on the way.
  struct ClearOnExit {
    std::string& key;
    ~ClearOnExit() { wipe(key); }
  } clear{key};
  // Declared outside the block, so the result outlives cmd, which is destroyed before the key is
  // cleared.
  Status outcome;
  {
    ChildCommand cmd;
    initChildCommand(cmd, args[1], std::vector<std::string>(args.begin() + 2, args.end()));
    cmd.hideWindow = true;
    cmd.input = key;
    cmd.stdOutput = os.standardHandle(StdStream::output);
    cmd.stdError = os.standardHandle(StdStream::error);
    outcome = runChild(os, cmd);
  }
  return outcome;
}

Status launch(Os& os, const std::vector<std::string>& args, const Vrel& expected, const VrelKey& record) {
  const Result<std::string> jar = JAR(args);
  if (!jar) return jar.error();
  const Result<std::string> path = absolutePath(os, jar.value());
  if (!path) return path.error();
  const Status verified = verifyArchive(os, path.value(), expected);
  if (!verified) return verified;

  std::string key;
  {
    // The block ends before the child runs, so the separate fields are wiped by then and only the
    // composed key remains.
    KeyText fields;
    revealKey(record, fields);
    composeKey(fields, key);
  }
  return runWithKey(os, args, key);
}

int runLauncher(Os& os, const std::vector<std::string>& args, const Vrel& expected, const VrelKey& record) {
  Status status;
  // Out of memory, mostly; the owners have closed what was open by now.
  try {
    status = launch(os, args, expected, record);
  } catch (const std::exception& e) {
    status = Error{e.what(), "launch"};
  }
  if (status) return 0;
  writeReport(os, status.error());
  return 2;
}

}  // namespace launcher
