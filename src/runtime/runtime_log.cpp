#include "runtime/runtime_log.h"

#include <algorithm>
#include <deque>
#include <filesystem>
#include <new>
#include <optional>

#include "base/path_text.h"
#include "base/utf8.h"
#include "core/core_paths.h"
#include "platform/read_file.h"

namespace sorvanelle {
namespace {

// The log has no size limit, so it is read in chunks and only the last lines
// are kept: memory follows the size of the tail, not of the file. Checking each
// line on its own is the same as checking the whole text, because a line feed
// can never be part of a longer UTF-8 sequence.
class TailCollector {
 public:
  explicit TailCollector(std::size_t max_lines) : max_lines_(max_lines) {}

  // False once a line is not UTF-8; nothing more need be read then.
  bool add(std::string_view bytes) {
    while (!bytes.empty()) {
      const std::size_t feed = bytes.find('\n');
      if (feed == std::string_view::npos) {
        current_.append(bytes);
        return true;
      }
      current_.append(bytes.substr(0, feed));
      bytes.remove_prefix(feed + 1);
      if (!finish_line(LineEnd::Feed)) return false;
    }
    return true;
  }

  // The lines, or none when the text was not UTF-8.
  std::optional<std::vector<std::string>> finish() {
    // A line feed at the very end does not start an empty last line.
    if (!current_.empty() && !finish_line(LineEnd::EndOfFile)) return std::nullopt;
    return std::vector<std::string>(std::make_move_iterator(lines_.begin()),
                                    std::make_move_iterator(lines_.end()));
  }

 private:
  enum class LineEnd { Feed, EndOfFile };

  bool finish_line(LineEnd end) {
    if (!is_valid_utf8(current_)) return false;
    // Only a carriage return right before a line feed belongs to the line end.
    if (end == LineEnd::Feed && !current_.empty() && current_.back() == '\r') current_.pop_back();
    if (max_lines_ > 0) {
      if (lines_.size() == max_lines_) lines_.pop_front();
      lines_.push_back(std::move(current_));
    }
    current_.clear();
    return true;
  }

  std::size_t max_lines_;
  std::deque<std::string> lines_;
  std::string current_;
};

std::optional<std::vector<std::string>> read_tail(const std::filesystem::path& path,
                                                  std::size_t max_lines) {
  // The platform's reader shares delete and write: the next start of the core
  // may start the log afresh while this read still holds the old one.
  TailCollector tail(max_lines);
  bool utf8 = true;
  auto read = platform::read_file_pieces(path, [&](std::string_view piece) {
    utf8 = tail.add(piece);
    return utf8;
  });
  if (!read || !utf8) return std::nullopt;
  return tail.finish();
}

}  // namespace

RuntimeLogSnapshot read_runtime_log(App& app, std::size_t max_lines) {
  // Creating the folder only matters to the next start of the core; when it
  // fails the file cannot be there either, so the reader does not report it.
  auto created = runtime_log_path(app);
  const std::filesystem::path path = created ? *created : planned_runtime_log_path(app);

  RuntimeLogSnapshot snapshot;
  snapshot.path = path_text(path);
  try {
    auto lines = read_tail(path, max_lines);
    if (!lines) return snapshot;
    snapshot.exists = true;
    snapshot.lines = std::move(*lines);
  } catch (const std::bad_alloc&) {
    // A tail too large to hold (a log that is one endless line) is a file
    // that cannot be read, not a reason to fail the call.
    snapshot.exists = false;
    snapshot.lines.clear();
  }
  return snapshot;
}

}  // namespace sorvanelle
