#pragma once
// Answers the web view's requests for the page: the embedded files, each with
// the content type of the context's table, HTML under the page's content
// security policy, and nothing else.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/app_context.h"
#include "base/result.h"

namespace sorvanelle::shell {

// The scheme the page is served under; its origin is app://localhost.
inline constexpr std::string_view kPageScheme = "app";
inline constexpr std::string_view kPageOrigin = "app://localhost";
// The address the window loads.
std::string page_start_uri(const app::AppContext& context);

// The decompressed bytes of a page file by path ("/index.html"), or why not.
using PageSource = std::function<Result<std::string, std::string>(std::string_view path)>;

struct PageResponse {
  int status = 200;
  std::string content_type;
  std::string body;
  // Sent as Content-Security-Policy; set on HTML responses only.
  std::optional<std::string> content_security_policy;
};

// A path outside the context's table is 404 without asking the source; a file
// the source cannot produce is 500. The body of an error is plain text.
PageResponse serve_page_file(const app::AppContext& context, std::string_view path,
                             const PageSource& source);

// True when `uri` is at the page's origin: scheme "app", host "localhost",
// no port and no user part. Commands of the shell are refused to any other.
bool is_page_origin(std::string_view uri);

}  // namespace sorvanelle::shell
