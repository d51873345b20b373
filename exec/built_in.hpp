// What every launcher runs, whatever archive it is built for: the archive's
// name beside the exe and the runtime's command line, from facts.txt. The
// packer takes the name from the template's settings record, which copies
// it from here (settings/record.hpp).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "facts.hpp"

namespace launcher {

inline constexpr std::string_view kArchiveName = facts::kArchiveName;

// Entry 0 stands for the launcher itself, entry 1 is the runtime, the rest
// its options, then "-jar" and the archive.
extern const std::vector<std::string> launchArgs;

}  // namespace launcher
