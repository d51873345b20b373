// Splitting a command line the way CommandLineToArgvW does, to check that
// what the launcher composes reads back as the list it meant.
#pragma once

#include <string>
#include <vector>

namespace launcher::testing {

// Entry 0, the program name, follows rules of its own: a leading quote runs
// to the next quote, otherwise the name runs to the first blank or tab; no
// backslash is special. The other entries: 2n backslashes before a quote give
// n and toggle quoting, 2n+1 give n and a literal quote, other backslashes
// stand for themselves, and a quote right after a closing quote inside quoting
// is literal (the launcher never writes that last form, so the variants the
// systems differ in do not matter here).
inline std::vector<std::string> splitCommandLine(const std::string& line) {
  std::vector<std::string> args;
  std::size_t i = 0;
  {
    std::string program;
    if (i < line.size() && line[i] == '"') {
      ++i;
      while (i < line.size() && line[i] != '"') program += line[i++];
      if (i < line.size()) ++i;
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t') program += line[i++];
    }
    args.push_back(program);
  }
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size()) break;
    std::string arg;
    bool quoted = false;
    while (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'))) {
      if (line[i] == '\\') {
        std::size_t run = 0;
        while (i < line.size() && line[i] == '\\') ++run, ++i;
        if (i < line.size() && line[i] == '"') {
          arg.append(run / 2, '\\');
          if (run % 2 == 1) {
            arg += '"';
            ++i;
          }
        } else {
          arg.append(run, '\\');
        }
      } else if (line[i] == '"') {
        ++i;
        if (quoted && i < line.size() && line[i] == '"') {
          arg += '"';
          ++i;
        } else {
          quoted = !quoted;
        }
      } else {
        arg += line[i++];
      }
    }
    args.push_back(arg);
  }
  return args;
}

}  // namespace launcher::testing
