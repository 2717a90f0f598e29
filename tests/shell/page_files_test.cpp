#include "shell/page_files.h"

#include <gtest/gtest.h>

namespace sorvanelle::shell {
namespace {

TEST(PageFiles, ServesTheTableWithItsTypesAndThePolicyOnHtmlOnly) {
  const app::AppContext context = app::build_app_context();
  std::vector<std::string> asked;
  const PageSource source = [&asked](std::string_view path) -> Result<std::string, std::string> {
    asked.emplace_back(path);
    return "bytes of " + std::string(path);
  };
  struct Case {
    const char* path;
    int status;
    const char* type;
    bool policy;
  };
  const Case cases[] = {
      {"/index.html", 200, "text/html", true},
      {"/assets/index-B55g3gyK.js", 200, "text/javascript", false},
      {"/assets/index-CXOKjKt7.css", 200, "text/css", false},
      {"/", 404, "text/plain", false},
      {"/index.html/", 404, "text/plain", false},
      {"/../index.html", 404, "text/plain", false},
      {"/assets/other.js", 404, "text/plain", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    asked.clear();
    const PageResponse response = serve_page_file(context, c.path, source);
    EXPECT_EQ(response.status, c.status);
    EXPECT_EQ(response.content_type, c.type);
    EXPECT_EQ(response.content_security_policy.has_value(), c.policy);
    if (c.policy) {
      EXPECT_EQ(*response.content_security_policy, context.content_security_policy);
    }
    // Paths outside the table never reach the source.
    EXPECT_EQ(asked.size(), c.status == 200 ? 1u : 0u);
    if (c.status == 200) {
      EXPECT_EQ(response.body, "bytes of " + std::string(c.path));
    }
  }
}

TEST(PageFiles, AFileTheSourceCannotProduceIsAServerError) {
  const app::AppContext context = app::build_app_context();
  const PageResponse response = serve_page_file(
      context, "/index.html", [](std::string_view) -> Result<std::string, std::string> {
        return fail(std::string("corrupt"));
      });
  EXPECT_EQ(response.status, 500);
  EXPECT_EQ(response.body, "cannot read /index.html: corrupt");
  EXPECT_FALSE(response.content_security_policy);
}

TEST(PageFiles, OnlyTheExactPageOriginCounts) {
  struct Case {
    const char* uri;
    bool page;
  };
  const Case cases[] = {
      {"app://localhost/index.html", true},
      {"app://localhost", true},
      {"app://localhost?x=1", true},
      {"app://localhost.evil/index.html", false},
      {"app://localhost:8080/", false},
      {"app://user@localhost/", false},
      {"http://localhost/index.html", false},
      {"https://sorvanelle.test/", false},
      {"about:blank", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uri);
    EXPECT_EQ(is_page_origin(c.uri), c.page);
  }
}

TEST(PageFiles, TheWindowLoadsTheContextsPage) {
  EXPECT_EQ(page_start_uri(app::build_app_context()), "app://localhost/index.html");
}

}  // namespace
}  // namespace sorvanelle::shell
