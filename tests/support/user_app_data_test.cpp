/*
 * Removes the application's folder under the roaming data directory around each test; remove_all
 * accepts a folder that does not exist.
 */
#include "support/user_app_data_test.h"

#include "build_settings.h"
#include "platform/paths.h"

namespace sorvanelle::test {

void UserAppDataTest::SetUp() {
  auto roaming = platform::roaming_app_data_dir();
  ASSERT_TRUE(roaming) << roaming.error();
  app_data_ = *roaming / build::kAppIdentifier;
  std::filesystem::remove_all(app_data_);
}

void UserAppDataTest::TearDown() {
  std::filesystem::remove_all(app_data_);
}

}  // namespace sorvanelle::test
