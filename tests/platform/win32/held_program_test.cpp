// While the core program is held, nobody can change the bytes that were
// checked before they run.

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/child_process.h"
#include "platform/sha256.h"
#include "support/test_paths.h"

namespace sorvanelle::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Hashes a copy of echo-args, holds it, tries four ways to change it, then runs it, releases it
// and hashes it again. The order matters: the closing write attempt shows that the refusals came
// from the hold and not from the folder's permissions.
TEST(HeldProgramOnWindows, NobodyCanWriteReplaceOrDeleteTheHeldFile) {
  const test::ScratchDir scratch;
  const fs::path program = scratch.path() / "core.exe";
  const fs::path other = scratch.path() / "other.exe";
  fs::copy_file(test::stand_in_dir() / "echo-args.exe", program);
  fs::copy_file(test::stand_in_dir() / "echo-args.exe", other);
  auto before = sha256_file(program);
  ASSERT_TRUE(before) << before.error();

  auto held = hold_program(program);
  ASSERT_TRUE(held) << held.error();
  const struct {
    const char* name;
    // Returns true when the change went through, so a held file must give false. The lambdas
    // capture nothing, which lets them convert to this plain function pointer.
    bool (*attempt)(const fs::path& program, const fs::path& other);
  } rows[] = {
      {"open for writing",
       [](const fs::path& target, const fs::path&) {
         // This open shares everything, so its own share mode is no reason for a refusal.
         HANDLE file = CreateFileW(target.c_str(), GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
         if (file == INVALID_HANDLE_VALUE) return false;
         CloseHandle(file);
         return true;
       }},
      {"delete",
       [](const fs::path& target, const fs::path&) { return DeleteFileW(target.c_str()) != 0; }},
      {"rename away",
       [](const fs::path& target, const fs::path& source) {
         // The new name, other.exe.moved, is unused in the same folder, so no existing target can
         // be what blocks the move.
         return MoveFileExW(target.c_str(), (source.native() + L".moved").c_str(), 0) != 0;
       }},
      {"replace by rename",
       [](const fs::path& target, const fs::path& source) {
         return MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
       }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_FALSE(row.attempt(program, other));
  }

  // Starting it is still allowed while it is held.
  auto output = run_held_program(**held, {"--exit=2"}, 60s);
  ASSERT_TRUE(output) << output.error();
  EXPECT_EQ(output->exit_code, 2u);

  // Drops the hold before the second hash; equal digests show that the refused attempts left the
  // bytes alone.
  held->reset();
  auto after = sha256_file(program);
  ASSERT_TRUE(after) << after.error();
  EXPECT_EQ(*after, *before);
  // Released, the same change goes through: it was the hold that refused it.
  EXPECT_TRUE(rows[0].attempt(program, other));
}

}  // namespace
}  // namespace sorvanelle::platform
