#pragma once
// A fixture for tests that run the real programs against the test
// environment's own per-user folder (on Linux a folder of the build, under
// Wine the prefix's): the application's folder is empty before and after each
// test. Such test programs take turns through a CTest resource lock.

#include <gtest/gtest.h>

#include <filesystem>

namespace sorvanelle::test {

class UserAppDataTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // <roaming application data>/<application identifier>
  std::filesystem::path app_data_;
};

}  // namespace sorvanelle::test
