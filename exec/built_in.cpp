#include "built_in.hpp"

#include <utility>

namespace launcher {
namespace {

// One list made at once from the facts, however many options they hold.
template <std::size_t... I>
std::vector<std::string> builtInArgs(std::index_sequence<I...>) {
  return {"-", std::string(facts::kRuntime), std::string(facts::kRuntimeOptions[I])..., "-jar",
          std::string(kArchiveName)};
}

}  // namespace

const std::vector<std::string> launchArgs =
    builtInArgs(std::make_index_sequence<facts::kRuntimeOptions.size()>{});

}  // namespace launcher
