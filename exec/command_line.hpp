// The child's command line, by the rules CommandLineToArgvW and the C runtime
// use to split it again.
#pragma once

#include <string>
#include <vector>

namespace launcher {

std::string escapeArgument(const std::string& argument);

// Every entry escaped, entry 0 included, joined by single blanks.
std::string composeCommandLine(const std::vector<std::string>& arguments);

// A name in double quotes, with a backslash before each backslash and quote.
std::string quoteName(const std::string& name);

}  // namespace launcher
