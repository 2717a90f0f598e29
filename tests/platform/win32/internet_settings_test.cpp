#include "platform/internet_settings.h"

#include <gtest/gtest.h>

namespace sorvanelle::platform {
namespace {

TEST(InternetSettings, NotifiesOrFailsWithText) {
  // Windows accepts both notices; Wine 8 refuses the refresh with a null
  // handle (12018). Which of the two happens is the system's business; a
  // failure must still carry a text the caller can show.
  auto notified = notify_internet_settings_changed();
  if (!notified) {
    EXPECT_FALSE(notified.error().empty());
  }
}

}  // namespace
}  // namespace sorvanelle::platform
