#pragma once
// Our own readers and replacers of one file take turns within this process.
//
// Windows refuses to replace a file while anyone has it open, even with
// delete sharing (Wine does the same); a reader of settings.json that opens
// it at the wrong moment made a save fail. Readers of a file share their turn
// with each other; a replacement waits until no reader of ours has the file
// open, and readers that come after a waiting replacement wait for it, so a
// steady stream of reads cannot hold a save off for ever. Files are told apart
// by their path's text; two spellings of one file only miss the turn-taking
// and fall back on the retries around the replace.

#include <filesystem>

namespace sorvanelle::platform::win32 {

class ReadTurn {
 public:
  explicit ReadTurn(const std::filesystem::path& path);
  ~ReadTurn();
  ReadTurn(const ReadTurn&) = delete;
  ReadTurn& operator=(const ReadTurn&) = delete;

 private:
  unsigned slot_;
};

class ReplaceTurn {
 public:
  explicit ReplaceTurn(const std::filesystem::path& path);
  ~ReplaceTurn();
  ReplaceTurn(const ReplaceTurn&) = delete;
  ReplaceTurn& operator=(const ReplaceTurn&) = delete;

 private:
  unsigned slot_;
};

}  // namespace sorvanelle::platform::win32
