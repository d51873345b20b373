// The failure report on standard error.
#pragma once

#include <string>

#include "os.hpp"
#include "result.hpp"

namespace launcher {

// "panic: ", the text, a line feed, then a blank line and where it arose.
std::string reportText(const Error& error);

// Straight to the standard-error handle; a console gets UTF-16 when the text
// is not plain ASCII. A failed write is ignored: the exit status says it all.
void writeReport(Os& os, const Error& error);

}  // namespace launcher
