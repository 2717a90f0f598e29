/*
 * Compares sha256_file with known digests for contents from zero bytes to a million, and checks
 * that a missing file gives an error with text. Files are written to a scratch folder, and digests
 * are compared as lowercase hex so that a mismatch is readable.
 */
#include "platform/sha256.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/test_paths.h"

namespace sorvanelle::platform {
namespace {

// Writes the high half of each byte first, so 0xE3 becomes "e3", matching the order in the table.
std::string hex(const Sha256Digest& digest) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (const std::uint8_t byte : digest) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0x0F];
  }
  return text;
}

TEST(Sha256File, MatchesTheStandardVectors) {
  const test::ScratchDir scratch;
  const struct {
    const char* name;
    std::string content;
    const char* digest;
  } rows[] = {
      {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"56 bytes", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      // Exactly one read buffer, then a read that finds the end.
      {"64 KiB of a", std::string(65536, 'a'),
       "bf718b6f653bebc184e1479f1935b8da974d701b893afcf49e701f3e2f9f9c5a"},
      {"one million a", std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  // The 56-byte row needs a second 64-byte block: padding adds at least 9 bytes, and 56 + 9 is 65.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const auto file = scratch.path() / "input.bin";
    // Rows share one file, so the old content must go. The temporary stream closes at the end of
    // the statement, which flushes the bytes before they are hashed.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << row.content;
    auto digest = sha256_file(file);
    ASSERT_TRUE(digest) << digest.error();
    EXPECT_EQ(hex(*digest), row.digest);
  }
}

TEST(Sha256File, MissingFileFailsWithText) {
  const test::ScratchDir scratch;
  auto digest = sha256_file(scratch.path() / "missing.bin");
  ASSERT_FALSE(digest);
  EXPECT_FALSE(digest.error().empty());
}

}  // namespace
}  // namespace sorvanelle::platform
