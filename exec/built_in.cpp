#include "built_in.hpp"

namespace launcher {
namespace {

std::vector<std::string> builtInArgs() {
  std::vector<std::string> args = {"-", std::string(facts::kRuntime)};
  for (std::string_view option : facts::kRuntimeOptions) args.emplace_back(option);
  args.emplace_back("-jar");
  args.emplace_back(kArchiveName);
  return args;
}

}  // namespace

const std::vector<std::string> launchArgs = builtInArgs();

}  // namespace launcher
