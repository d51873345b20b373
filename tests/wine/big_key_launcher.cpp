// The launcher's own code with a key block of a mebibyte, far more than a
// pipe holds and more than any archive's key may be: for the test that the
// copier and the child's reading keep up with it. A test program, built
// beside the launcher and never shipped; it takes the expected digests on
// its command line, where the launcher takes none.
//
//   big_key_launcher MD5HEX SHA1HEX
#include <windows.h>

#include <string>

#include "built_in.hpp"
#include "hex.hpp"
#include "launch.hpp"
#include "os_windows.hpp"

int main(int argc, char** argv) {
  if (argc != 3) return 120;
  const launcher::Result<std::string> md5 = launcher::fromHex(argv[1], 16, "md5");
  const launcher::Result<std::string> sha1 = launcher::fromHex(argv[2], 20, "sha1");
  if (!md5 || !sha1) return 120;

  const std::string fields[4] = {"AES/CBC/PKCS5Padding", "128", "128",
                                 [] {
                                   std::string password;
                                   while (password.size() < (1u << 20)) password += "0123456789abcdef";
                                   return password;
                                 }()};
  std::string masks[4], masked[4];
  for (int f = 0; f < 4; ++f) {
    for (std::size_t i = 0; i < fields[f].size(); ++i) {
      const auto m = static_cast<unsigned char>(0x80 | ((37 * i + 11 * f + 5) & 0x7f));
      masks[f].push_back(static_cast<char>(m));
      masked[f].push_back(static_cast<char>(static_cast<unsigned char>(fields[f][i]) ^ m));
    }
  }
  const auto text = [&](int f) {
    return launcher::MaskedText{reinterpret_cast<const unsigned char*>(masked[f].data()),
                                reinterpret_cast<const unsigned char*>(masks[f].data()), fields[f].size()};
  };
  const launcher::VrelKey key{text(0), text(1), text(2), text(3)};
  launcher::WindowsOs os;
  ExitProcess(static_cast<UINT>(launcher::runLauncher(os, launcher::launchArgs, {md5.value(), sha1.value()}, key)));
}
