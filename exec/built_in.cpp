/*
 * Defines the one argument list; its archive name comes from kArchiveName.
 */
#include "built_in.hpp"

namespace launcher {

const std::vector<std::string> launchArgs = {
    "-", "jre\\bin\\java", "-Xmx800m", "-XX:NewRatio=1", "-XX:+DisableAttachMechanism", "-jar",
    std::string(kArchiveName)};

}  // namespace launcher
