// A tool the script holds running, for tests that need a live process to end
// (taskkill) or a tool that does not return. The process id is written only
// once the process is ready to be ended.

#include <chrono>
#include <string>
#include <thread>

#include "behaviours.h"
#include "folder_files.h"
#include "os.h"
#include "output.h"
#include "platform/atomic_file.h"

namespace sorvanelle::fake_tools {

int hold(const Invocation& call) {
  auto written = platform::write_file_atomic(call.folder / held_pid_file(call.tool),
                                             std::to_string(own_process_id()));
  if (!written) {
    put_err("stand-in " + call.tool + ": " + written.error() + "\n");
    return kFakeFailed;
  }
  // Bounded, so that a test that fails before ending it does not hang for ever.
  constexpr auto kLongest = std::chrono::seconds(60);
  std::this_thread::sleep_for(kLongest);
  put_err("stand-in " + call.tool + ": held 60 s without being ended\n");
  return 124;
}

}  // namespace sorvanelle::fake_tools
