#pragma once
// The machine's processes, for finding core programs that an earlier run of
// this application left behind.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/result.h"

namespace sorvanelle::platform {

struct ProcessEntry {
  std::uint32_t pid = 0;
  std::string
      image_path;  // the executable's full path as text (Windows: QueryFullProcessImageNameW)
};

class ProcessTable {
 public:
  virtual ~ProcessTable() = default;
  // Every process whose image path can be read; the others are left out.
  virtual std::vector<ProcessEntry> list() = 0;
  // The image path of one process now, or the system's error text (it may
  // have ended, or its id may belong to another program by now).
  virtual Result<std::string, std::string> image_path(std::uint32_t pid) = 0;
};

std::unique_ptr<ProcessTable> make_system_process_table();

}  // namespace sorvanelle::platform
