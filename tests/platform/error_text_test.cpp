#include "platform/error_text.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "base/utf8.h"

namespace sorvanelle::platform {
namespace {

// A category that answers in a legacy code page, as mingw's system category
// does on a Russian Windows ("Отказано в доступе" in Windows-1251).
class LegacyCodePageCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "legacy"; }
  std::string message(int) const override {
    return "\xCE\xF2\xEA\xE0\xE7\xE0\xED\xEE \xE2 \xE4\xEE\xF1\xF2\xF3\xEF\xE5";
  }
};

TEST(ErrorText, IsAlwaysUtf8AndNeverEmpty) {
  static const LegacyCodePageCategory legacy;
  const struct {
    const char* name;
    std::error_code error;
  } rows[] = {
      {"missing file, errno", std::make_error_code(std::errc::no_such_file_or_directory)},
      {"no access, errno", std::make_error_code(std::errc::permission_denied)},
      // Windows: ERROR_FILE_NOT_FOUND; POSIX: ENOENT.
      {"system category", std::error_code(2, std::system_category())},
      {"legacy code page", std::error_code(5, legacy)},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string text = error_text(row.error);
    EXPECT_FALSE(text.empty());
    EXPECT_TRUE(is_valid_utf8(text)) << text;
  }
  // The bad bytes are replaced, not dropped: the text keeps its length in
  // characters, so the reader sees that something was there.
  EXPECT_EQ(error_text(std::error_code(5, legacy)).find("\xEF\xBF\xBD"), 0u);
}

}  // namespace
}  // namespace sorvanelle::platform
