// The settings record of the launcher's image, in its read-only data. It is
// defined here alone, and read only through its extern declaration, so that
// no compiler can fold the template's empty values into the code: the
// packer's filling must be what the launcher reads.
#include "settings/record.hpp"

namespace launcher {

const SettingsRecord settingsRecord = templateRecord();

}  // namespace launcher
