#include "subscription/subscription_request.h"

#include "base/ascii_case.h"
#include "base/utf8_walk.h"
#include "base/white_space.h"
#include "platform/registry.h"

namespace sorvanelle {
namespace {

constexpr std::string_view kClientVersion = "1.1.9";

bool is_token_char(unsigned char c) {
  if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

bool is_header_value_byte(unsigned char c) {
  return c == '\t' || (c >= 32 && c != 127);
}

// Where the character after the first `characters` ones starts (the end
// when the text is shorter).
std::size_t offset_of_character(std::string_view text, std::size_t characters) {
  std::size_t offset = 0;
  for (; characters > 0 && offset < text.size(); --characters) {
    offset += code_point_at(text, offset).length;
  }
  return offset;
}

std::size_t character_count(std::string_view text) {
  std::size_t count = 0;
  for_each_code_point(text, [&count](char32_t) { ++count; });
  return count;
}

}  // namespace

std::string requested_format(std::string_view mode) {
  return equals_ignoring_ascii_case(mode, "proxy") ? "proxy" : "tun";
}

std::string subscription_user_agent(const SubscriptionRequestTexts& texts,
                                    std::string_view format) {
  return texts.user_agent_prefix + std::string(kClientVersion) + texts.user_agent_middle +
         ascii_upper(format) + ")";
}

Result<void, std::string> insert_request_header(std::vector<platform::HttpHeader>& headers,
                                                std::string_view name, std::string_view value) {
  if (name.empty()) return fail(std::string("invalid HTTP header name"));
  for (unsigned char c : name) {
    if (!is_token_char(c)) return fail(std::string("invalid HTTP header name"));
  }
  for (unsigned char c : value) {
    if (!is_header_value_byte(c)) return fail(std::string("failed to parse header value"));
  }
  for (platform::HttpHeader& header : headers) {
    if (platform::http_name_equal(header.name, name)) {
      header.value = std::string(value);
      return {};
    }
  }
  headers.push_back({std::string(name), std::string(value)});
  return {};
}

Result<std::vector<platform::HttpHeader>, std::string> build_request_headers(
    const SubscriptionRequestTexts& texts, std::string_view hwid, std::string_view device_label,
    std::string_view format) {
  const std::pair<std::string_view, std::string_view> entries[] = {
      {texts.client_header_a.name, texts.client_header_a.value},
      {texts.client_header_b.name, texts.client_header_b.value},
      {texts.identity_header, hwid},
      {texts.client_header_c.name, texts.client_header_c.value},
      {texts.platform_header, "windows"},
      {texts.device_header, device_label},
      {texts.version_header, kClientVersion},
      {texts.format_header, format},
  };
  std::vector<platform::HttpHeader> headers;
  for (const auto& [name, value] : entries) {
    if (auto inserted = insert_request_header(headers, name, value); !inserted) {
      return fail(std::move(inserted).error());
    }
  }
  return headers;
}

std::string build_device_label(App& app) {
  std::string computer = "Windows-PC";
  if (app.environment_variable) {
    if (auto name = app.environment_variable("COMPUTERNAME")) computer = std::move(*name);
  }
  if (app.registry != nullptr) {
    auto key = app.registry->open_key(platform::RegistryRoot::LocalMachine,
                                      "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0",
                                      platform::RegistryAccess::Read);
    if (key) {
      if (auto processor = (*key)->read_text("ProcessorNameString")) {
        return "SorvanelleWindows(" + computer + " - " + std::string(trim_white_space(*processor)) +
               ")";
      }
    }
  }
  return "SorvanelleWindows(" + computer + ")";
}

std::optional<std::string> header_string(const platform::HttpResponse& response,
                                         std::string_view name) {
  const std::string* value = response.header(name);
  if (value == nullptr) return std::nullopt;
  for (unsigned char c : *value) {
    if (c != '\t' && (c < 32 || c > 126)) return std::nullopt;
  }
  return *value;
}

std::string body_snippet(std::string_view body) {
  std::string flat(body.substr(0, offset_of_character(body, 180)));
  for (char& c : flat) {
    if (c == '\r' || c == '\n' || c == '\t') c = ' ';
  }
  return flat;
}

std::string mask_subscription_url(std::string_view link) {
  const std::size_t slash = link.rfind('/');
  if (slash == std::string_view::npos) return "***";
  const std::string_view last = link.substr(slash + 1);
  const std::size_t count = character_count(last);
  const std::string_view tail =
      count <= 4 ? last : last.substr(offset_of_character(last, count - 4));
  return std::string(link.substr(0, slash)) + "/***" + std::string(tail);
}

}  // namespace sorvanelle
