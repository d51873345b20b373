// Which of the child's environment entries would hand the runtime, through
// one of its option variables (facts.txt), code that runs before the loader's
// first instruction or in the loader's place. No Java code can refuse what
// the runtime starts before it, so such an entry never reaches the child;
// every other entry does, unchanged, and the loader's guard judges what it
// holds.
#pragma once

#include <string>

namespace launcher {

// Whether ENTRY ("NAME=value", UTF-8) could be an option variable as the
// runtime reads it whose words start an agent or a debugger, open the attach
// mechanism, put classes ahead of the loader's own, or read options from a
// file. Judged as a superset of every reading, the ANSI one included.
bool isUnsafeOptionVariable(const std::string& entry);

}  // namespace launcher
