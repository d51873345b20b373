#include "launch.hpp"

#include <exception>
#include <new>

#include "archive_check.hpp"
#include "child.hpp"
#include "key_block.hpp"
#include "path.hpp"
#include "report.hpp"
#include "system_message.hpp"
#include "utf.hpp"
#include "wipe.hpp"

namespace launcher {

Result<std::string> JAR(const std::vector<std::string>& args) {
  std::string name;
  for (std::size_t i = 1; i + 1 < args.size(); ++i) {
    if (args[i] == "-jar") name = args[i + 1];
  }
  if (name.empty()) return Error{"unspecified jar name", "launch: archive name"};
  return name;
}

Result<std::string> absolutePath(Os& os, const std::string& name) {
  const Sys<std::u16string> full = os.fullPathName(utf8ToUtf16(name));
  if (!full.ok()) return Error{systemMessage(os, full.error), "launch: absolute archive path"};
  return normalisePath(utf16ToUtf8(full.value));
}

Status runWithKey(Os& os, const std::vector<std::string>& args, std::string& key) {
  // Runs after the command, and with it the copier, has gone, on every way
  // out: the copier clears the block when it is done, this covers a copier
  // that never ran and an exception on the way.
  struct ClearOnExit {
    std::string& key;
    ~ClearOnExit() { wipe(key); }
  } clear{key};
  Status outcome;
  {
    ChildCommand cmd;
    initChildCommand(cmd, args[1], std::vector<std::string>(args.begin() + 2, args.end()));
    cmd.hideWindow = true;
    cmd.key = key;
    cmd.stdOutput = os.standardHandle(StdStream::output);
    cmd.stdError = os.standardHandle(StdStream::error);
    outcome = runChild(os, cmd);
  }
  return outcome;
}

Status launch(Os& os, const std::vector<std::string>& args, const Vrel& expected, const VrelKey& record) {
  const Result<std::string> jar = JAR(args);
  if (!jar) return jar.error();
  const Result<std::string> path = absolutePath(os, jar.value());
  if (!path) return path.error();
  const Status verified = verifyArchive(os, path.value(), expected);
  if (!verified) return verified;

  std::string key;
  {
    KeyText fields;
    revealKey(record, fields);
    composeKey(fields, key);
  }
  return runWithKey(os, args, key);
}

int runLauncher(Os& os, const std::vector<std::string>& args, const Vrel& expected, const VrelKey& record) noexcept {
  // Building a report allocates; with memory exhausted that fails too, and
  // only the fixed report, which needs nothing, is left.
  try {
    try {
      const Status status = launch(os, args, expected, record);
      if (status) return 0;
      writeReport(os, status.error());
    } catch (const std::bad_alloc&) {
      writeOutOfMemoryReport(os);
    } catch (const std::exception& e) {
      // The owners have closed what was open by now.
      writeReport(os, Error{e.what(), "launch"});
    }
  } catch (...) {
    writeOutOfMemoryReport(os);
  }
  return 2;
}

}  // namespace launcher
