#pragma once
// The tail of the core's runtime log, as the page and the diagnostics report
// read it. Only start_core writes the file; reading takes no lock, so the last
// line may be one the core is still writing.

#include <cstddef>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "base/json_record.h"
#include "app_handle/app.h"

namespace sorvanelle {

struct RuntimeLogSnapshot {
  std::string path;                // the log file's path, invalid Unicode replaced
  bool exists = false;             // the whole file was read and is UTF-8
  std::vector<std::string> lines;  // the last lines in file order, without line ends

  bool operator==(const RuntimeLogSnapshot&) const = default;

  static constexpr std::string_view json_name = "RuntimeLogSnapshot";
  static constexpr auto json_fields() {
    using S = RuntimeLogSnapshot;
    return std::make_tuple(json_field("path", &S::path), json_field("exists", &S::exists),
                           json_field("lines", &S::lines));
  }
};

// The last `max_lines` lines of the runtime log. A missing or unreadable file,
// or one with a byte sequence that is not UTF-8 anywhere in it, answers
// `exists` false and no lines. Creates the log folder when it can; never fails.
RuntimeLogSnapshot read_runtime_log(App& app, std::size_t max_lines);

}  // namespace sorvanelle
