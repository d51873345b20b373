// Lexical path handling for absolute Windows paths.
#pragma once

#include <string>

namespace launcher {

// Single backslash separators, no "." or ".." elements, no trailing separator
// (a drive root keeps its backslash). Device paths (\\?\, \\.\) are left as
// they are, since the system does not normalise them either.
std::string normalisePath(const std::string& path);

// The form CreateFileW needs for an absolute drive path of 248 bytes or more
// in a process that is not long-path aware: behind the \\?\ prefix.
std::string extendedLengthPath(const std::string& path);

}  // namespace launcher
