#include "shell/page_files.h"

namespace sorvanelle::shell {

std::string page_start_uri(const app::AppContext& context) {
  return std::string(kPageOrigin) + "/" + context.window.url;
}

PageResponse serve_page_file(const app::AppContext& context, std::string_view path,
                             const PageSource& source) {
  const auto file = app::find_embedded_file(context, path);
  if (!file) return {404, "text/plain", "not found", std::nullopt};
  auto bytes = source(file->path);
  if (!bytes) return {500, "text/plain", "cannot read " + file->path + ": " + bytes.error(), {}};
  PageResponse response{200, file->content_type, std::move(*bytes), std::nullopt};
  if (file->content_type == "text/html") {
    response.content_security_policy = context.content_security_policy;
  }
  return response;
}

bool is_page_origin(std::string_view uri) {
  const std::string_view prefix = "app://localhost";
  if (uri.substr(0, prefix.size()) != prefix) return false;
  // Exactly the host: "app://localhost.evil/" or "app://localhost:1/" is not it.
  const std::string_view rest = uri.substr(prefix.size());
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

}  // namespace sorvanelle::shell
