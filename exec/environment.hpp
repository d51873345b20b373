// What the child start derives from the launcher's environment: the
// executable extensions and the child's environment block.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace launcher {

// From PATHEXT: lower case, split at ";", empty parts dropped, "." added where
// missing; ".com", ".exe", ".bat", ".cmd" when unset or empty.
std::vector<std::string> extensionList(const std::optional<std::string>& pathext);

// The files tried for an executable name that holds a path separator.
std::vector<std::string> executableCandidates(const std::string& name, const std::vector<std::string>& extensions);

// Each name kept once (compared in lower case) at its first position with its
// last value; entries without "=" pass unmerged.
std::vector<std::string> mergeEnvironment(const std::vector<std::string>& entries);

bool hasSystemRoot(const std::vector<std::string>& entries);

// Each entry and a NUL, then one more NUL.
std::u16string environmentBlock(const std::vector<std::string>& entries);

}  // namespace launcher
