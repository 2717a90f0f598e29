/*
 * Checks the bits uuid_v4_text forces: all ones come out with 4 and b, all zeros with 4 and 8.
 */
#include "base/uuid.h"

#include <gtest/gtest.h>

namespace sorvanelle {
namespace {

TEST(Uuid, SetsVersionAndVariantBits) {
  std::array<std::uint8_t, 16> ones;
  ones.fill(0xFF);
  EXPECT_EQ(uuid_v4_text(ones), "ffffffff-ffff-4fff-bfff-ffffffffffff");
  std::array<std::uint8_t, 16> zeros{};
  EXPECT_EQ(uuid_v4_text(zeros), "00000000-0000-4000-8000-000000000000");
}

}  // namespace
}  // namespace sorvanelle
