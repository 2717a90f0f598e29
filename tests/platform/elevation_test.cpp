#include "platform/elevation.h"

#include <gtest/gtest.h>

namespace sorvanelle::platform {
namespace {

// Either answer is right depending on who runs the tests; the token or user
// id must be readable.
TEST(ProcessIsElevated, Answers) {
  auto elevated = process_is_elevated();
  EXPECT_TRUE(elevated) << elevated.error();
}

}  // namespace
}  // namespace sorvanelle::platform
