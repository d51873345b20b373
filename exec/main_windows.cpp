// The entry of the launcher exe. Its own command line is never looked at.
#include <windows.h>

#include "built_in.hpp"
#include "launch.hpp"
#include "os_windows.hpp"
#include "settings/record.hpp"

int main() {
  // Before anything else, so that no system dialog can stop the launcher or
  // the child, which inherits this error mode.
  SetErrorMode(GetErrorMode() | SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);

  launcher::WindowsOs os;
  const launcher::Settings settings = launcher::readRecord(launcher::settingsRecord);
  ExitProcess(static_cast<UINT>(launcher::runLauncher(os, launcher::launchArgs, settings.vrel, settings.vrelKey)));
}
