#pragma once
// A ToolRunner that starts nothing: it records each call and answers with a
// reply the test chose (exit 0 and no output until told otherwise).

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/tool_runner.h"

namespace sorvanelle::test {

struct RecordedToolCall {
  std::string name;
  std::vector<std::string> args;
  platform::ToolRunOptions options = {};

  // "netsh advfirewall show allprofiles": the name and the arguments, an
  // argument that is empty or holds a blank, a tab or a quote shown in quotes.
  std::string line() const;
};

class RecordingToolRunner final : public platform::ToolRunner {
 public:
  using Reply = std::function<Result<platform::ToolOutput, std::string>(const RecordedToolCall&)>;

  using platform::ToolRunner::run;
  Result<platform::ToolOutput, std::string> run(std::string_view name,
                                                const std::vector<std::string>& args,
                                                const platform::ToolRunOptions& options) override;

  // Answers every later call; called without the runner's lock held.
  void reply_with(Reply reply);
  std::vector<RecordedToolCall> calls();
  std::vector<std::string> lines();
  void clear();

 private:
  std::mutex mutex_;
  Reply reply_;
  std::vector<RecordedToolCall> calls_;
};

}  // namespace sorvanelle::test
