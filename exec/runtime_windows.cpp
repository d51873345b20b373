// The parts of the C++ runtime the launcher replaces, Windows build only.
//
// The library keeps all of its throw helpers in one object, and taking any of
// them (every string and vector operation can throw) pulls in the whole of
// std::logic_error and its copy-on-write string, with random_device behind
// it: a third of the image. The helpers the launcher's code and its string
// instantiation call are defined here instead. They throw exceptions that
// carry the library's own texts (the out-of-range one its unfilled format),
// and runLauncher reports them as it reports any std::exception.
// The list is closed: code that needs another helper of that object (stoi's
// invalid_argument, a mutex's system_error) links the library's object as
// well, and the link then fails on the helpers defined twice; add the new
// helper here instead.
#include <windows.h>

#include <exception>
#include <new>

#include "os_windows.hpp"
#include "report.hpp"

namespace {

class RuntimeFailure final : public std::exception {
 public:
  explicit RuntimeFailure(const char* text) : text_(text) {}
  const char* what() const noexcept override { return text_; }

 private:
  const char* text_;
};

}  // namespace

namespace std {

void __throw_bad_alloc() { throw std::bad_alloc(); }
void __throw_bad_array_new_length() { throw std::bad_array_new_length(); }
void __throw_length_error(const char* text) { throw RuntimeFailure(text); }
void __throw_logic_error(const char* text) { throw RuntimeFailure(text); }
// The text stays a format: its arguments are the numbers of the failed call.
void __throw_out_of_range_fmt(const char* format, ...) { throw RuntimeFailure(format); }

}  // namespace std

// The default handler for an exception nobody catches names its type through
// the demangler, another sixth of the image. runLauncher and the key
// copier's thread catch every exception the launcher can throw, so the
// runtime comes here when it cannot even allocate the exception it is
// throwing: memory is exhausted. The end is then the launcher's own, the
// fixed report and exit status 2, not the runtime's abort (status 3).
namespace __gnu_cxx {
void __verbose_terminate_handler() {
  launcher::WindowsOs os;
  launcher::writeOutOfMemoryReport(os);
  ExitProcess(2);
}
}  // namespace __gnu_cxx
