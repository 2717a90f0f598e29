/*
 * Checks that the page files compiled into the program match what the app context lists and what
 * the page build wrote to SORVANELLE_PAGE_DIST. Paths run from the context through
 * decode_embedded_file, and the decoded bytes are compared with the file on disk. The index.html
 * tests then search the decoded text with regular expressions, so they pin down the markup as
 * built, including the hashed asset names. A page build that changes those names needs the tests
 * changed too.
 */
#include "page/embedded_page.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/app_context.h"

namespace sorvanelle::page {
namespace {

// Binary mode keeps CR LF pairs intact on Windows. A file that cannot be opened reads as an empty
// string, not as an error.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string index_html() {
  auto html = decode_embedded_file("/index.html");
  EXPECT_TRUE(html.has_value()) << html.error();
  // After a failed decode the caller gets an empty string, so the error value is not dereferenced
  // and the caller's own checks fail as well.
  return html ? *html : std::string();
}

// Group 0 is the whole match, higher numbers are the pattern's parentheses. No match gives an
// empty vector.
std::vector<std::string> all_matches(const std::string& text, const std::regex& pattern,
                                     int group) {
  std::vector<std::string> found;
  for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it) {
    found.push_back((*it)[group].str());
  }
  return found;
}

TEST(EmbeddedPageTest, EmbedsExactlyTheContextsFilesInItsOrder) {
  const app::AppContext context = app::build_app_context();
  std::vector<std::string> context_paths;
  for (const app::EmbeddedFile& file : context.embedded_files) context_paths.push_back(file.path);
  std::vector<std::string> embedded_paths;
  for (const EmbeddedPageBytes& file : embedded_page_bytes()) {
    embedded_paths.emplace_back(file.path);
  }
  EXPECT_EQ(embedded_paths, context_paths);
}

// Decoding must give back the built file byte for byte, and the stored form
// must really be compressed (a copy stored raw would not decode at all).
TEST(EmbeddedPageTest, EveryFileDecodesToTheBuiltFile) {
  for (const app::EmbeddedFile& file : app::build_app_context().embedded_files) {
    SCOPED_TRACE(file.path);
    auto decoded = decode_embedded_file(file.path);
    ASSERT_TRUE(decoded.has_value()) << decoded.error();
    EXPECT_FALSE(decoded->empty());
    // The leading slash must go: joining an absolute path with / would discard the dist folder on
    // POSIX.
    const std::filesystem::path built =
        std::filesystem::path(SORVANELLE_PAGE_DIST) / file.path.substr(1);
    EXPECT_EQ(*decoded, read_file(built));
  }
}

TEST(EmbeddedPageTest, IndexReferencesExactlyTheTwoAssets) {
  const std::string html = index_html();
  // The backslash before the last quote keeps the raw string from ending there, since a
  // parenthesis followed by a quote closes it.
  const std::regex reference(R"((src|href)\s*=\s*"([^"]*)\")", std::regex::icase);
  const std::vector<std::string> references = all_matches(html, reference, 2);
  // A multiset ignores the order of the tags but still counts a file referenced twice.
  EXPECT_EQ(
      std::multiset<std::string>(references.begin(), references.end()),
      (std::multiset<std::string>{"/assets/index-B55g3gyK.js", "/assets/index-CXOKjKt7.css"}));

  const std::regex script_tag(R"(<script\b[^>]*\bsrc="/assets/index-B55g3gyK\.js"[^>]*>)",
                              std::regex::icase);
  // With no matching tag, at(0) throws and the test fails here instead of reading past the end.
  const std::string script = all_matches(html, script_tag, 0).at(0);
  EXPECT_NE(script.find("type=\"module\""), std::string::npos) << script;
  const std::regex style_tag(R"(<link\b[^>]*\bhref="/assets/index-CXOKjKt7\.css"[^>]*>)",
                             std::regex::icase);
  const std::string style = all_matches(html, style_tag, 0).at(0);
  EXPECT_NE(style.find("rel=\"stylesheet\""), std::string::npos) << style;
  EXPECT_NE(html.find("<div id=\"root\"></div>"), std::string::npos);
}

// The page's policy forbids inline script, so any that slipped into the
// built file would silently not run.
TEST(EmbeddedPageTest, IndexHoldsNoInlineScriptOrOutsideAddress) {
  const std::string html = index_html();
  const std::regex script_element(R"(<script\b([^>]*)>([\s\S]*?)</script\s*>)", std::regex::icase);
  const std::vector<std::string> attributes = all_matches(html, script_element, 1);
  const std::vector<std::string> bodies = all_matches(html, script_element, 2);
  ASSERT_EQ(attributes.size(), 1u);
  EXPECT_NE(attributes[0].find("src="), std::string::npos);
  for (const std::string& body : bodies) {
    EXPECT_EQ(body.find_first_not_of(" \t\r\n"), std::string::npos) << body;
  }
  // The blank before "on" matters: " onload=" is caught, while "content=" is not.
  EXPECT_FALSE(std::regex_search(html, std::regex(R"(\son[a-z]+\s*=)", std::regex::icase)));
  EXPECT_FALSE(std::regex_search(
      html, std::regex(R"(javascript:|<style\b|\sstyle\s*=)", std::regex::icase)));
  // A plain substring search, so it also trips on "https" and on an http-equiv attribute.
  EXPECT_EQ(html.find("http"), std::string::npos) << "the page loads nothing from elsewhere";
}

TEST(EmbeddedPageTest, PathsOutsideTheTableAreErrors) {
  // Lookup is by exact path: case, a trailing slash, a query or dot segments each make it a
  // different, unknown name.
  for (const char* path : {"", "/", "index.html", "/INDEX.HTML", "/index.html/", "/index.html?x=1",
                           "/assets/", "/assets/index-B55g3gyK.js.map", "/../index.html"}) {
    SCOPED_TRACE(path);
    auto decoded = decode_embedded_file(path);
    ASSERT_FALSE(decoded.has_value());
    EXPECT_EQ(decoded.error(), "no embedded page file " + std::string(path));
  }
}

}  // namespace
}  // namespace sorvanelle::page
