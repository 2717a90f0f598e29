// cmd "/c <command>": the system runs its diagnostic tools as
// "chcp 65001 >nul && <tool> <argument>". The chain runs here as cmd would run
// it, "chcp" built in and the tools taken from this same folder, so a test
// scripts ipconfig and route themselves and sees their own records in the log.
// Other redirections, pipes and quoting are not understood.

#include <string>
#include <string_view>
#include <system_error>

#include "behaviours.h"
#include "os.h"
#include "output.h"
#include "text.h"

namespace sorvanelle::fake_tools {
namespace {

int run_command(const Invocation& call, std::string_view command) {
  command = trim_blanks(command);
  const auto blank = command.find_first_of(" \t");
  std::string program = lowercase(command.substr(0, blank));
  std::string_view rest = blank == std::string_view::npos ? "" : trim_blanks(command.substr(blank));

  if (program == "chcp") {
    constexpr std::string_view kDiscard = ">nul";
    if (lowercase(rest).ends_with(kDiscard)) return 0;
    put_out("Active code page: " + std::string(rest) + "\r\n");
    return 0;
  }
  if (program.ends_with(".exe")) program.resize(program.size() - 4);
  const auto path = call.folder / program_file_name(program);
  std::error_code ec;
  if (program.empty() || !std::filesystem::is_regular_file(path, ec)) {
    put_err("'" + std::string(command.substr(0, blank)) +
            "' is not recognized as an internal or external command,\r\n"
            "operable program or batch file.\r\n");
    // Windows answers 9009, which a POSIX exit status cannot hold.
    return 1;
  }
  return run_on_own_streams(path, rest);
}

}  // namespace

int cmd(const Invocation& call) {
  if (call.args.empty() || !same_word(call.args[0], "/c")) return 0;
  // cmd reads the rest of its command line as one text.
  std::string line;
  for (std::size_t i = 1; i < call.args.size(); ++i) {
    if (i > 1) line += ' ';
    line += call.args[i];
  }
  std::string_view remaining = line;
  for (;;) {
    const auto joint = remaining.find("&&");
    const int code = run_command(call, remaining.substr(0, joint));
    if (code != 0 || joint == std::string_view::npos) return code;
    remaining.remove_prefix(joint + 2);
  }
}

}  // namespace sorvanelle::fake_tools
