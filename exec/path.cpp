/*
 * Rewrites Windows paths as text alone, without asking the file system. Normalising splits off a
 * root, reduces the remaining elements on a stack and joins them again; the long-path prefix is a
 * separate step that belongs after it, since prefixed paths are returned unnormalised.
 */
#include "path.hpp"

#include <vector>

namespace launcher {
namespace {

constexpr std::size_t kLongPathThreshold = 248;

bool isDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool hasDrivePrefix(const std::string& path) {
  return path.size() >= 2 && isDriveLetter(path[0]) && path[1] == ':';
}

}  // namespace

std::string normalisePath(const std::string& path) {
  if (path.rfind("\\\\?\\", 0) == 0 || path.rfind("\\\\.\\", 0) == 0) return path;

  std::string unified = path;
  for (char& c : unified) {
    if (c == '/') c = '\\';
  }

  // The root is never climbed above: "C:\", "\\server\share", "\" or nothing.
  std::string root;
  std::size_t rest = 0;
  if (hasDrivePrefix(unified)) {
    root = unified.substr(0, 2);
    rest = 2;
    if (rest < unified.size() && unified[rest] == '\\') {
      root += '\\';
      ++rest;
    }
  } else if (unified.rfind("\\\\", 0) == 0) {
    std::size_t server = unified.find('\\', 2);
    std::size_t share = server == std::string::npos ? std::string::npos : unified.find('\\', server + 1);
    // With no separator after the share name, share is npos and the whole string becomes the root.
    root = unified.substr(0, share);
    rest = share == std::string::npos ? unified.size() : share;
  } else if (!unified.empty() && unified[0] == '\\') {
    root = "\\";
    rest = 1;
  }

  std::vector<std::string> elements;
  std::size_t start = rest;
  // The <= allows a last pass at the very end, whose empty element is dropped like those from
  // doubled separators.
  while (start <= unified.size()) {
    std::size_t end = unified.find('\\', start);
    if (end == std::string::npos) end = unified.size();
    std::string element = unified.substr(start, end - start);
    if (element == "..") {
      // At the root there is nothing to pop, so "C:\a\..\..\b" becomes "C:\b".
      if (!elements.empty()) elements.pop_back();
    } else if (!element.empty() && element != ".") {
      elements.push_back(element);
    }
    start = end + 1;
  }

  std::string result = root;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    if (i > 0 || (!result.empty() && result.back() != '\\')) result += '\\';
    result += elements[i];
  }
  return result;
}

std::string extendedLengthPath(const std::string& path) {
  // A path already behind the prefix starts with a backslash, not a drive letter, so it is never
  // prefixed twice.
  if (path.size() >= kLongPathThreshold && hasDrivePrefix(path)) return "\\\\?\\" + path;
  return path;
}

}  // namespace launcher
