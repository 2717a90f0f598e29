#include "subscription/device_identity.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <thread>

#include "platform/read_file.h"
#include "support/command_harness.h"

namespace sorvanelle {
namespace {

namespace fs = std::filesystem;

template <typename R>
std::string text_or(R result, const std::string& fallback) {
  return result ? std::string(*result) : fallback;
}

bool looks_like_uuid_v4(const std::string& text) {
  static const std::regex kUuid(
      "[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  return std::regex_match(text, kUuid);
}

struct IdentityFile : ::testing::Test {
  fs::path file() { return h.app_data_dir() / "identity" / "hwid"; }
  void write(const std::string& bytes) {
    fs::create_directories(file().parent_path());
    std::ofstream(file(), std::ios::binary) << bytes;
  }
  std::string stored() { return text_or(platform::read_file(file()), "<unreadable>"); }
  test::CommandHarness h;
};

TEST_F(IdentityFile, MadeOnceThenRead) {
  auto first = load_or_create_hwid(h.app);
  ASSERT_TRUE(first);
  EXPECT_TRUE(looks_like_uuid_v4(*first)) << *first;
  EXPECT_EQ(stored(), *first) << "36 characters, no line break";
  EXPECT_EQ(text_or(load_or_create_hwid(h.app), ""), *first);
}

TEST_F(IdentityFile, StoredStates) {
  write("4f0c6a36-5b1e-4d2a-9c3e-0123456789ab\r\n");
  EXPECT_EQ(text_or(load_or_create_hwid(h.app), ""), "4f0c6a36-5b1e-4d2a-9c3e-0123456789ab");
  EXPECT_EQ(stored(), "4f0c6a36-5b1e-4d2a-9c3e-0123456789ab\r\n") << "not rewritten";

  write(" \n\t ");
  auto refilled = load_or_create_hwid(h.app);
  ASSERT_TRUE(refilled);
  EXPECT_TRUE(looks_like_uuid_v4(*refilled));
  EXPECT_EQ(stored(), *refilled);

  write("anything the user typed");
  EXPECT_EQ(text_or(load_or_create_hwid(h.app), ""), "anything the user typed");

  write("\xff\xfe");
  auto unreadable = load_or_create_hwid(h.app);
  ASSERT_FALSE(unreadable);
  EXPECT_EQ(settings_error_text(unreadable.error()),
            "failed to read settings: stream did not contain valid UTF-8");
}

TEST_F(IdentityFile, FolderThatCannotBeMadeIsAWriteError) {
  fs::create_directories(h.app_data_dir());
  std::ofstream(h.app_data_dir() / "identity") << "a file where the folder goes";
  auto failed = load_or_create_hwid(h.app);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind, SettingsErrorKind::Write);
}

TEST_F(IdentityFile, ConcurrentFirstFetchesAgreeOnOneIdentity) {
  for (int round = 0; round < 20; ++round) {
    fs::remove_all(file().parent_path());
    std::vector<std::string> seen(4);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i) {
      threads.emplace_back([&, i] {
        auto hwid = load_or_create_hwid(h.app);
        seen[i] = hwid ? *hwid : settings_error_text(hwid.error());
      });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(std::set<std::string>(seen.begin(), seen.end()).size(), 1u)
        << "round " << round << ": " << seen[0] << " " << seen[1] << " " << seen[2] << " "
        << seen[3];
    EXPECT_EQ(stored(), seen[0]);
  }
}

}  // namespace
}  // namespace sorvanelle
