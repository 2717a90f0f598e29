// A recording fake of a Windows system program; which one it plays is chosen
// by its own file name (netsh, taskkill, tasklist, schtasks, cmd, ipconfig,
// route, powershell). See tests/support/fake_tools.h for the files it uses.

#include <string>
#include <vector>

#include "run_tool.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>

#include "base/utf8.h"

int wmain(int argc, wchar_t** argv) {
  // Byte-exact streams: scripted output carries its own CR LF.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    const std::wstring_view wide(argv[i]);
    args.push_back(sorvanelle::utf16_to_utf8(std::u16string(wide.begin(), wide.end())));
  }
  return sorvanelle::fake_tools::run_tool(std::move(args));
}
#else
int main(int argc, char** argv) {
  return sorvanelle::fake_tools::run_tool(std::vector<std::string>(argv + 1, argv + argc));
}
#endif
