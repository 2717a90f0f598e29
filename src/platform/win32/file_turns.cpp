#include "platform/win32/file_turns.h"

#include <windows.h>

#include <array>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>

namespace sorvanelle::platform::win32 {
namespace {

// A few files at most are read and replaced at once; files whose names share
// a slot only wait for each other a little more often.
constexpr unsigned kSlots = 64;

struct Slot {
  std::mutex mutex;
  std::condition_variable changed;
  unsigned readers = 0;
  unsigned replacers_waiting = 0;
  bool replacing = false;
};

// Process-wide by nature: the turn-taking is among all our threads.
std::array<Slot, kSlots>& slots() {
  static std::array<Slot, kSlots> all;
  return all;
}

unsigned slot_of(const std::filesystem::path& path) {
  std::wstring key = path.lexically_normal().native();
  // Names on Windows do not differ by letter case.
  if (!key.empty()) CharLowerBuffW(key.data(), static_cast<DWORD>(key.size()));
  return static_cast<unsigned>(std::hash<std::wstring>{}(key) % kSlots);
}

}  // namespace

ReadTurn::ReadTurn(const std::filesystem::path& path) : slot_(slot_of(path)) {
  Slot& slot = slots()[slot_];
  std::unique_lock<std::mutex> lock(slot.mutex);
  slot.changed.wait(lock, [&] { return !slot.replacing && slot.replacers_waiting == 0; });
  ++slot.readers;
}

ReadTurn::~ReadTurn() {
  Slot& slot = slots()[slot_];
  std::lock_guard<std::mutex> lock(slot.mutex);
  if (--slot.readers == 0) slot.changed.notify_all();
}

ReplaceTurn::ReplaceTurn(const std::filesystem::path& path) : slot_(slot_of(path)) {
  Slot& slot = slots()[slot_];
  std::unique_lock<std::mutex> lock(slot.mutex);
  ++slot.replacers_waiting;
  slot.changed.wait(lock, [&] { return !slot.replacing && slot.readers == 0; });
  --slot.replacers_waiting;
  slot.replacing = true;
}

ReplaceTurn::~ReplaceTurn() {
  Slot& slot = slots()[slot_];
  std::lock_guard<std::mutex> lock(slot.mutex);
  slot.replacing = false;
  slot.changed.notify_all();
}

}  // namespace sorvanelle::platform::win32
