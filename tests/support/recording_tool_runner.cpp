/*
 * Keeps a copy of each tool call under a mutex and answers from a replaceable callback, so a test
 * can choose the reply, run its code and then compare the recorded calls as text.
 */
#include "support/recording_tool_runner.h"

#include <utility>

namespace sorvanelle::test {

std::string RecordedToolCall::line() const {
  std::string out = name;
  for (const auto& arg : args) {
    out += ' ';
    if (arg.empty() || arg.find_first_of(" \t\"") != std::string::npos) {
      // Inner quotes are not escaped: an argument that already reads "C:\a b" with its quotes
      // comes out as ""C:\a b"".
      out += '"' + arg + '"';
    } else {
      out += arg;
    }
  }
  return out;
}

Result<platform::ToolOutput, std::string> RecordingToolRunner::run(
    std::string_view name, const std::vector<std::string>& args,
    const platform::ToolRunOptions& options) {
  RecordedToolCall call{std::string(name), args, options};
  Reply reply;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    calls_.push_back(call);
    reply = reply_;
  }
  // Runs on copies taken under the lock, so the callback may itself call lines() or reply_with()
  // without deadlocking on the mutex.
  if (reply) return reply(call);
  return platform::ToolOutput{};
}

void RecordingToolRunner::reply_with(Reply reply) {
  std::lock_guard<std::mutex> guard(mutex_);
  reply_ = std::move(reply);
}

std::vector<RecordedToolCall> RecordingToolRunner::calls() {
  std::lock_guard<std::mutex> guard(mutex_);
  return calls_;
}

std::vector<std::string> RecordingToolRunner::lines() {
  std::lock_guard<std::mutex> guard(mutex_);
  std::vector<std::string> out;
  for (const auto& call : calls_) out.push_back(call.line());
  return out;
}

void RecordingToolRunner::clear() {
  std::lock_guard<std::mutex> guard(mutex_);
  calls_.clear();
}

}  // namespace sorvanelle::test
