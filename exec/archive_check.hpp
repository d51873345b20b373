// The archive check: the archive on disk must be the very one the launcher
// was filled for, by its MD5 and its SHA-1.
#pragma once

#include <string>

#include "digest.hpp"
#include "os.hpp"
#include "result.hpp"
#include "settings/settings.hpp"

namespace launcher {

// The upper-case names (HASH, MD5, SHA1, and JAR in launch.hpp) are the
// steps' names in the launcher's documented contract; keep them.

// The whole file at path streamed through hash; its sum.
[[nodiscard]] Result<std::string> HASH(Os& os, const std::string& path, Digest& hash);
[[nodiscard]] Result<std::string> MD5(Os& os, const std::string& path);
[[nodiscard]] Result<std::string> SHA1(Os& os, const std::string& path);

// MD5 first; the file is read a second time for SHA-1 only when MD5 matched.
[[nodiscard]] Status verifyArchive(Os& os, const std::string& path, const Vrel& expected);

}  // namespace launcher
