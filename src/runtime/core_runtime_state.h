#pragma once
// The one piece of state shared between commands: the slot of the running
// core. It is created empty when the program starts and lives as long as the
// process. The running core itself joins this slot with the runtime; every
// reader and writer of it takes `lock`.

#include <mutex>

namespace sorvanelle {

struct CoreRuntimeState {
  std::mutex lock;
};

}  // namespace sorvanelle
