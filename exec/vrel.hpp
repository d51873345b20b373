// The launch sequence, the archive check and the key block.
#pragma once

#include <string>
#include <vector>

#include "digest.hpp"
#include "os.hpp"
#include "result.hpp"
#include "settings/settings.hpp"

namespace launcher {

// The archive name: the entry after the last "-jar" among entries 1 to n-2.
[[nodiscard]] Result<std::string> JAR(const std::vector<std::string>& args);

// The name resolved against the working directory, then normalised.
[[nodiscard]] Result<std::string> absolutePath(Os& os, const std::string& name);

// The whole file at path streamed through hash; its sum.
[[nodiscard]] Result<std::string> HASH(Os& os, const std::string& path, Digest& hash);
[[nodiscard]] Result<std::string> MD5(Os& os, const std::string& path);
[[nodiscard]] Result<std::string> SHA1(Os& os, const std::string& path);

// MD5 first; the file is read a second time for SHA-1 only when MD5 matched.
[[nodiscard]] Status verifyArchive(Os& os, const std::string& path, const Vrel& expected);

// The key record's fields in the clear, wiped when the object goes. Not
// copyable, so that no copy escapes the wipe.
struct KeyText {
  std::string algorithm;
  std::string keysize;
  std::string ivsize;
  std::string password;

  KeyText() = default;
  KeyText(const KeyText&) = delete;
  KeyText& operator=(const KeyText&) = delete;
  ~KeyText();
  void wipe();
};

// The fields are written in place, so that no plain copy is left elsewhere.
void revealText(const MaskedText& text, std::string& plain);
void revealKey(const VrelKey& record, KeyText& fields);
// Each field followed by CR LF, in record order.
void composeKey(const KeyText& fields, std::string& block);

// The child of the built-in command line with key as its standard input.
// The copier wipes key (its size kept) as soon as it has closed the pipe, and
// it is wiped again on the way out, whatever the outcome.
[[nodiscard]] Status runWithKey(Os& os, const std::vector<std::string>& args, std::string& key);

// One whole run for the given settings; its outcome.
[[nodiscard]] Status launch(Os& os, const std::vector<std::string>& args, const Vrel& expected, const VrelKey& record);

// A whole run: exit status 0, or 2 after the failure report; an exception
// (out of memory) is reported with its what() as the text.
int runLauncher(Os& os, const std::vector<std::string>& args, const Vrel& expected, const VrelKey& record);

}  // namespace launcher
