#include "run_tool.h"

#include <exception>

#include "behaviours.h"
#include "call_log.h"
#include "os.h"
#include "output.h"
#include "script.h"
#include "text.h"

namespace sorvanelle::fake_tools {
namespace {

int behave(const Invocation& call) {
  if (auto scripted = find_scripted_run(call)) {
    put_out(scripted->standard_output);
    put_err(scripted->standard_error);
    if (scripted->hold) return hold(call);
    if (scripted->end_processes) {
      if (call.tool != "taskkill") throw std::runtime_error("\"kill\" is for taskkill only");
      return taskkill(call);
    }
    return scripted->exit_code;
  }
  if (call.tool == "netsh") return netsh(call);
  if (call.tool == "schtasks") return schtasks(call);
  if (call.tool == "cmd") return cmd(call);
  return 0;
}

}  // namespace

int run_tool(std::vector<std::string> args) {
  Invocation call;
  call.args = std::move(args);
  try {
    // The program's own file, not argv[0]: the caller chooses argv[0] freely.
    const auto program = own_program();
    call.tool = lowercase(program.stem().string());
    call.folder = program.parent_path();
    append_call(call);
    return behave(call);
  } catch (const std::exception& e) {
    put_err("stand-in " + (call.tool.empty() ? std::string("tool") : call.tool) + ": " + e.what() +
            "\n");
    return kFakeFailed;
  }
}

}  // namespace sorvanelle::fake_tools
