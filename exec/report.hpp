// The failure report on standard error.
#pragma once

#include <string>

#include "os.hpp"
#include "result.hpp"

namespace launcher {

// "panic: ", the text, a line feed, then a blank line and where it arose.
// "panic: " and every failure text are the launcher's reporting contract,
// byte for byte: tools that read its report rely on them.
std::string reportText(const Error& error);

// Straight to the standard-error handle; a console gets UTF-16 when the text
// is not plain ASCII. A failed write is ignored: the exit status says it all.
void writeReport(Os& os, const Error& error);

// "panic: out of memory" and a line feed, from static storage: writing it
// allocates nothing, so it serves where the report itself could not be built.
void writeOutOfMemoryReport(Os& os) noexcept;

}  // namespace launcher
