/*
 * Checks fill_random by properties that random bytes have with near certainty, since exact values
 * cannot be expected. Buffers start as zeros, so bytes that were not written show up as a run of
 * zeros.
 */
#include "platform/random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

namespace sorvanelle::platform {
namespace {

bool all_zero(std::span<const std::uint8_t> bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; });
}

// A fill that reports success but writes nothing leaves two equal zero arrays and fails both
// checks.
TEST(FillRandom, TwoFillsDiffer) {
  std::array<std::uint8_t, 32> first{};
  std::array<std::uint8_t, 32> second{};
  auto filled = fill_random(first);
  ASSERT_TRUE(filled) << filled.error();
  filled = fill_random(second);
  ASSERT_TRUE(filled) << filled.error();
  EXPECT_NE(first, second);
  EXPECT_FALSE(all_zero(first));
}

TEST(FillRandom, FillsALargeBufferToTheEnd) {
  std::vector<std::uint8_t> bytes(300000, 0);
  auto filled = fill_random(bytes);
  ASSERT_TRUE(filled) << filled.error();
  // 2^-256 odds of a false alarm per end.
  EXPECT_FALSE(all_zero(std::span(bytes).first(32)));
  // Covers bytes 299968 to 299999, which stay zero if a fill done in pieces stops early.
  EXPECT_FALSE(all_zero(std::span(bytes).last(32)));
}

TEST(FillRandom, EmptyBufferSucceeds) {
  EXPECT_TRUE(fill_random(std::span<std::uint8_t>()));
}

}  // namespace
}  // namespace sorvanelle::platform
