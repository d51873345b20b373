/*
 * Turns PATHEXT and the launcher's environment strings into what the child start needs.
 * extensionList feeds executableCandidates, whose order is the order in which resolveExecutable
 * tries the files. For the block, childEnvironment merges the entries first, then asks
 * hasSystemRoot whether to append SYSTEMROOT, and environmentBlock encodes the result. Nothing
 * here keeps state between calls.
 */
#include "environment.hpp"

#include <unordered_map>

#include "utf.hpp"

namespace launcher {
namespace {

// Windows keeps per-drive directories as "=C:=C:\dir": a leading "=" belongs
// to the name, or every such entry would merge into one.
std::optional<std::string> entryName(const std::string& entry) {
  const std::size_t equals = entry.find('=', 1);
  if (equals == std::string::npos) return std::nullopt;
  return toLowerAscii(entry.substr(0, equals));
}

// A dot counts only after the last separator: jre.8\bin\java has no extension.
bool hasExtension(const std::string& name) {
  const std::size_t separator = name.find_last_of(":\\/");
  const std::size_t dot = name.rfind('.');
  return dot != std::string::npos && (separator == std::string::npos || dot > separator);
}

}  // namespace

std::vector<std::string> extensionList(const std::optional<std::string>& pathext) {
  if (!pathext || pathext->empty()) return {".com", ".exe", ".bat", ".cmd"};
  std::vector<std::string> extensions;
  const std::string lower = toLowerAscii(*pathext);
  std::size_t start = 0;
  // For the last part end is lower.size(), so start moves one past it and the loop ends. A PATHEXT
  // of just ";" yields an empty list, and executableCandidates then returns the bare name alone.
  while (start <= lower.size()) {
    std::size_t end = lower.find(';', start);
    if (end == std::string::npos) end = lower.size();
    std::string part = lower.substr(start, end - start);
    if (!part.empty()) extensions.push_back(part[0] == '.' ? part : "." + part);
    start = end + 1;
  }
  return extensions;
}

std::vector<std::string> executableCandidates(const std::string& name, const std::vector<std::string>& extensions) {
  if (extensions.empty()) return {name};
  std::vector<std::string> candidates;
  if (hasExtension(name)) candidates.push_back(name);
  for (const std::string& extension : extensions) candidates.push_back(name + extension);
  return candidates;
}

std::vector<std::string> mergeEnvironment(const std::vector<std::string>& entries) {
  std::vector<std::string> merged;
  std::unordered_map<std::string, std::size_t> position;
  for (const std::string& entry : entries) {
    const std::optional<std::string> name = entryName(entry);
    if (!name) {
      merged.push_back(entry);
      continue;
    }
    // Stored positions stay valid because merged only grows or is overwritten in place: Path=a,
    // X=1, PATH=b becomes PATH=b, X=1.
    const auto [it, inserted] = position.emplace(*name, merged.size());
    if (inserted) {
      merged.push_back(entry);
    } else {
      merged[it->second] = entry;
    }
  }
  return merged;
}

bool hasSystemRoot(const std::vector<std::string>& entries) {
  for (const std::string& entry : entries) {
    if (entryName(entry) == "systemroot") return true;
  }
  return false;
}

std::u16string environmentBlock(const std::vector<std::string>& entries) {
  std::u16string block;
  for (const std::string& entry : entries) {
    block += utf8ToUtf16(entry);
    block.push_back(u'\0');
  }
  // An empty block still ends in two NULs; here no entry supplies the first.
  if (entries.empty()) block.push_back(u'\0');
  block.push_back(u'\0');
  return block;
}

}  // namespace launcher
