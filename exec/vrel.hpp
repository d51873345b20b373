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
Result<std::string> JAR(const std::vector<std::string>& args);

// The name resolved against the working directory, then normalised.
Result<std::string> absolutePath(Os& os, const std::string& name);

// The whole file at path streamed through hash; its sum.
Result<std::string> HASH(Os& os, const std::string& path, Digest& hash);
Result<std::string> MD5(Os& os, const std::string& path);
Result<std::string> SHA1(Os& os, const std::string& path);

// MD5 first; the file is read a second time for SHA-1 only when MD5 matched.
Status verifyArchive(Os& os, const std::string& path, const Vrel& expected);

std::string revealText(const MaskedText& text);
// Each field followed by CR LF, in record order.
std::string composeKey(const VrelKey& record);

// One whole run for the given settings; its outcome.
Status launch(Os& os, const std::vector<std::string>& args, const Vrel& expected, const VrelKey& record);

// A whole run: exit status 0, or 2 after the failure report.
int runLauncher(Os& os, const std::vector<std::string>& args, const Vrel& expected, const VrelKey& record);

}  // namespace launcher
