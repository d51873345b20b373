// The launch sequence: from the built-in command line to the child's exit,
// and the one way out of every failure.
#pragma once

#include <string>
#include <vector>

#include "os.hpp"
#include "result.hpp"
#include "settings/settings.hpp"

namespace launcher {

// The archive name: the entry after the last "-jar" among entries 1 to n-2.
[[nodiscard]] Result<std::string> JAR(const std::vector<std::string>& args);

// The name resolved against the working directory, then normalised.
[[nodiscard]] Result<std::string> absolutePath(Os& os, const std::string& name);

// The child of the built-in command line with key as its standard input.
// The copier wipes key (its size kept) as soon as it has closed the pipe, and
// it is wiped again on the way out, whatever the outcome.
[[nodiscard]] Status runWithKey(Os& os, const std::vector<std::string>& args, std::string& key);

// One whole run for the given settings; its outcome.
[[nodiscard]] Status launch(Os& os, const std::vector<std::string>& args, const Vrel& expected, const VrelKey& record);

// A whole run: exit status 0, or 2 after the failure report. Nothing
// escapes it: an exception is reported with its what() as the text, and
// where memory is too short for that report, the fixed one is written.
int runLauncher(Os& os, const std::vector<std::string>& args, const Vrel& expected, const VrelKey& record) noexcept;

}  // namespace launcher
