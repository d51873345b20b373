// A stand-in for jre\bin\java.exe that runs the host's Java instead. It hands
// its arguments, working directory, the runtime's option variables (those the
// server names once it has the token: the loader's own list) and its standard
// input to the relay server over loopback (relay_server.py), writes what the
// host runtime prints to its own standard output and error as it comes, and
// exits with the host runtime's exit code.
//
// The server's port and the run's token are in relay.conn beside this exe,
// one line "PORT TOKEN". The wire format is described in relay_server.py.
//
// Exit codes of its own: 120 when no run could start (no connection file,
// no server, token or request refused), 121 when the connection ends before
// the runtime's exit code arrives.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

namespace {

constexpr UINT kCannotStart = 120;
constexpr UINT kConnectionLost = 121;
constexpr DWORD kChunk = 64 * 1024;
// relay_server.py's MAX_CLIENT_FRAME, which its test holds this client to.
constexpr std::uint32_t kMaxIncomingFrame = 1 << 20;

std::wstring widen(const std::string& text) {
  const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(size > 0 ? size : 0, L'\0');
  if (size > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
  return out;
}

std::string narrow(const wchar_t* text, int length = -1) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  std::string out(size > 0 ? size : 0, '\0');
  if (size > 0) WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), size, nullptr, nullptr);
  if (length < 0 && !out.empty()) out.pop_back();
  return out;
}

void writeAll(HANDLE handle, const char* data, std::size_t size) {
  // A reader that has gone away loses the rest; the run goes on to its exit code.
  while (size > 0) {
    DWORD written = 0;
    if (!WriteFile(handle, data, static_cast<DWORD>(size), &written, nullptr) || written == 0) return;
    data += written;
    size -= written;
  }
}

[[noreturn]] void quit(UINT code, const std::string& line) {
  const std::string text = "relay: " + line + "\n";
  writeAll(GetStdHandle(STD_ERROR_HANDLE), text.data(), text.size());
  ExitProcess(code);
}

std::string systemText(DWORD code) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                          FORMAT_MESSAGE_IGNORE_INSERTS,
                                      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string text = length > 0 ? narrow(buffer, static_cast<int>(length)) : std::string();
  LocalFree(buffer);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  return text.empty() ? "error " + std::to_string(code) : text;
}

std::wstring folderOfThisExe() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) quit(kCannotStart, "cannot name its own exe: " + systemText(GetLastError()));
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  return path.substr(0, path.find_last_of(L"\\/") + 1);
}

struct Connection {
  unsigned port = 0;
  std::string token;
};

Connection readConnectionFile() {
  const std::wstring path = folderOfThisExe() + L"relay.conn";
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    quit(kCannotStart, "no relay server set up: cannot open " + narrow(path.c_str()) + ": " +
                           systemText(GetLastError()));
  }
  char buffer[512];
  DWORD got = 0;
  const BOOL ok = ReadFile(file, buffer, sizeof buffer - 1, &got, nullptr);
  CloseHandle(file);
  buffer[ok ? got : 0] = '\0';
  Connection connection;
  char token[256] = {};
  if (std::sscanf(buffer, "%u %255s", &connection.port, token) != 2 || connection.port == 0 ||
      connection.port > 65535) {
    quit(kCannotStart, "the connection file " + narrow(path.c_str()) + " is not one line \"PORT TOKEN\"");
  }
  connection.token = token;
  SecureZeroMemory(buffer, sizeof buffer);
  SecureZeroMemory(token, sizeof token);
  return connection;
}

bool sendAll(SOCKET socket, const char* data, std::size_t size) {
  while (size > 0) {
    const int sent = send(socket, data, static_cast<int>(size), 0);
    if (sent <= 0) return false;
    data += sent;
    size -= static_cast<std::size_t>(sent);
  }
  return true;
}

bool sendFrame(SOCKET socket, char type, const char* data, std::size_t size) {
  const auto length = static_cast<std::uint32_t>(size);
  const char head[5] = {type, static_cast<char>(length >> 24), static_cast<char>(length >> 16),
                        static_cast<char>(length >> 8), static_cast<char>(length)};
  return sendAll(socket, head, sizeof head) && sendAll(socket, data, size);
}

bool sendFrame(SOCKET socket, char type, const std::string& text) {
  return sendFrame(socket, type, text.data(), text.size());
}

bool receiveAll(SOCKET socket, char* data, std::size_t size) {
  while (size > 0) {
    const int got = recv(socket, data, static_cast<int>(size), 0);
    if (got <= 0) return false;
    data += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

SOCKET connectToServer(const Connection& connection) {
  WSADATA data;
  const int started = WSAStartup(MAKEWORD(2, 2), &data);
  if (started != 0) quit(kCannotStart, "cannot start Winsock: " + systemText(static_cast<DWORD>(started)));
  const SOCKET sock = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (sock == INVALID_SOCKET) quit(kCannotStart, "cannot make a socket: " + systemText(WSAGetLastError()));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<u_short>(connection.port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    quit(kCannotStart, "cannot reach the relay server on 127.0.0.1:" + std::to_string(connection.port) + ": " +
                           systemText(WSAGetLastError()));
  }
  return sock;
}

// The host's name of the working directory: Wine's own translation where it
// offers one, else its default mapping of drive Z: to the root.
std::string hostWorkingDirectory() {
  const DWORD size = GetCurrentDirectoryW(0, nullptr);
  std::wstring folder(size, L'\0');
  folder.resize(GetCurrentDirectoryW(size, folder.data()));
  using UnixName = char*(CDECL*)(const wchar_t*);
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  const auto unixName = reinterpret_cast<UnixName>(
      reinterpret_cast<void*>(kernel ? GetProcAddress(kernel, "wine_get_unix_file_name") : nullptr));
  if (unixName != nullptr) {
    if (char* name = unixName(folder.c_str())) {
      std::string host(name);
      HeapFree(GetProcessHeap(), 0, name);
      return host;
    }
  }
  if (folder.size() >= 3 && (folder[0] == L'Z' || folder[0] == L'z') && folder[1] == L':' && folder[2] == L'\\') {
    std::wstring host = folder.substr(2);
    for (wchar_t& c : host) {
      if (c == L'\\') c = L'/';
    }
    return narrow(host.c_str());
  }
  quit(kCannotStart, "cannot name the working directory " + narrow(folder.c_str()) + " on the host");
}

// One frame from the server: false when the connection ends first or the
// frame is larger than any the server sends.
bool receiveFrame(SOCKET socket, unsigned char& type, std::string& payload) {
  unsigned char head[5];
  if (!receiveAll(socket, reinterpret_cast<char*>(head), sizeof head)) return false;
  const std::uint32_t length = (std::uint32_t{head[1]} << 24) | (std::uint32_t{head[2]} << 16) |
                               (std::uint32_t{head[3]} << 8) | head[4];
  if (length > kMaxIncomingFrame) return false;
  type = head[0];
  payload.resize(length);
  return receiveAll(socket, payload.data(), length);
}

// The token goes first; the server answers with the names of the option
// variables it takes (NUL-separated), or with its refusal.
std::vector<std::wstring> showToken(SOCKET socket, std::string token) {
  const bool sent = sendFrame(socket, 'T', token);
  SecureZeroMemory(token.data(), token.size());
  unsigned char type = 0;
  std::string payload;
  if (!sent || !receiveFrame(socket, type, payload)) {
    quit(kCannotStart, "the relay server ended the connection before the run started");
  }
  if (type == 'F') quit(kCannotStart, "the relay server refused the run: " + payload);
  if (type != 'N') quit(kCannotStart, "the relay server answered the token with an unknown frame");
  std::vector<std::wstring> names;
  for (std::size_t start = 0; start <= payload.size();) {
    const std::size_t end = std::min(payload.find('\0', start), payload.size());
    if (end > start) names.push_back(widen(payload.substr(start, end - start)));
    start = end + 1;
  }
  return names;
}

void sendRequest(SOCKET socket, const std::vector<std::wstring>& variables, int argc, wchar_t** argv) {
  bool ok = sendFrame(socket, 'D', hostWorkingDirectory());
  for (int i = 1; ok && i < argc; ++i) ok = sendFrame(socket, 'A', narrow(argv[i]));
  for (const std::wstring& name : variables) {
    wchar_t probe[1];
    SetLastError(ERROR_SUCCESS);
    const DWORD size = GetEnvironmentVariableW(name.c_str(), probe, 0);
    if (size == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) continue;
    std::wstring value(size, L'\0');
    value.resize(size == 0 ? 0 : GetEnvironmentVariableW(name.c_str(), value.data(), size));
    if (ok) ok = sendFrame(socket, 'V', narrow(name.c_str()) + "=" + narrow(value.c_str()));
  }
  // A server that stops reading has refused the request: its reason follows.
  if (ok) sendFrame(socket, 'G', nullptr, 0);
}

// Set by the input thread once it runs.
HANDLE inputThreadRuns = nullptr;

// Standard input goes over as it arrives; its end (or a read that fails, as
// when the writer has closed its end of a pipe) is sent as end of input. The
// launcher's key block comes this way: the buffer is cleared after each chunk.
DWORD WINAPI pumpInput(void* parameter) {
  SetEvent(inputThreadRuns);
  const SOCKET socket = reinterpret_cast<SOCKET>(parameter);
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  if (input != nullptr && input != INVALID_HANDLE_VALUE) {
    static char buffer[kChunk];
    DWORD got = 0;
    while (ReadFile(input, buffer, kChunk, &got, nullptr) && got > 0) {
      const bool sent = sendFrame(socket, 'I', buffer, got);
      SecureZeroMemory(buffer, got);
      if (!sent) return 0;
    }
  }
  sendFrame(socket, 'E', nullptr, 0);
  return 0;
}

// Returns once the input thread runs: under Wine a process that ends while
// one of its threads is still starting can die of a signal instead, its
// exit code lost.
void startInputThread(SOCKET socket) {
  inputThreadRuns = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  const HANDLE pump = inputThreadRuns == nullptr
                          ? nullptr
                          : CreateThread(nullptr, 0, pumpInput, reinterpret_cast<void*>(socket), 0, nullptr);
  if (pump == nullptr) quit(kConnectionLost, "cannot start the input thread: " + systemText(GetLastError()));
  CloseHandle(pump);
  WaitForSingleObject(inputThreadRuns, INFINITE);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const Connection connection = readConnectionFile();
  const SOCKET socket = connectToServer(connection);
  sendRequest(socket, showToken(socket, connection.token), argc, argv);

  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  bool started = false;
  unsigned char type = 0;
  std::string payload;
  while (receiveFrame(socket, type, payload)) {
    switch (type) {
      case 'S':
        if (!started) {
          started = true;
          startInputThread(socket);
        }
        break;
      case 'F':
        quit(kCannotStart, "the relay server refused the run: " + payload);
      case 'O':
        writeAll(output, payload.data(), payload.size());
        break;
      case 'R':
        writeAll(error, payload.data(), payload.size());
        break;
      case 'X':
        if (payload.size() == 4) {
          const auto* code = reinterpret_cast<const unsigned char*>(payload.data());
          // The input thread may still wait in ReadFile; ending the process ends it.
          ExitProcess((UINT{code[0]} << 24) | (UINT{code[1]} << 16) | (UINT{code[2]} << 8) | code[3]);
        }
        break;
      default:
        break;
    }
  }
  if (!started) quit(kCannotStart, "the relay server ended the connection before the run started");
  quit(kConnectionLost, "the connection to the relay server ended before the runtime's exit code");
}
