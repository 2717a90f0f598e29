// echo-args: shows how a program received its arguments and standard input.
// Each argument after the program name is printed on its own line as a JSON
// string, then "stdin-bytes: N" for the bytes read from standard input up to
// its end; "stderr-line" goes to standard error. A first argument "--exit=N"
// makes the exit code N; an argument "--sleep-ms=N" makes it wait N
// milliseconds before it exits, so tests have a program that is still running.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>

#include "base/utf8.h"
#endif

namespace {

std::string json_string(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else if (byte < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

int run(const std::vector<std::string>& args) {
  std::string out;
  for (const std::string& arg : args) out += json_string(arg) + "\n";
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fflush(stdout);
  std::fputs("stderr-line\n", stderr);

  std::size_t stdin_bytes = 0;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0;) stdin_bytes += n;
  std::printf("stdin-bytes: %zu\n", stdin_bytes);
  // Shown before the wait: a test reads it while the program still runs.
  std::fflush(stdout);

  constexpr std::string_view kSleep = "--sleep-ms=";
  for (const std::string& arg : args) {
    if (arg.starts_with(kSleep)) {
      std::this_thread::sleep_for(
          std::chrono::milliseconds(std::atol(arg.c_str() + kSleep.size())));
    }
  }

  constexpr std::string_view kExit = "--exit=";
  if (!args.empty() && args[0].starts_with(kExit)) {
    return std::atoi(args[0].c_str() + kExit.size());
  }
  return 0;
}

}  // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
  // Byte-exact streams: no CR added before LF, no stop at a Ctrl-Z.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    const std::wstring_view wide(argv[i]);
    args.push_back(sorvanelle::utf16_to_utf8(std::u16string(wide.begin(), wide.end())));
  }
  return run(args);
}
#else
int main(int argc, char** argv) {
  return run(std::vector<std::string>(argv + 1, argv + argc));
}
#endif
