#pragma once
// The Telegram sign-in and profile calls to the vendor's account service.
// Each is one request whose reply the page receives as the record below; no
// sign-in state is kept here.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "base/json_record.h"
#include "base/result.h"
#include "app_handle/app.h"

namespace sorvanelle {

struct SessionCreateResponse {
  std::string token;
  std::string bot_link;

  static constexpr std::string_view json_name = "SessionCreateResponse";
  static constexpr auto json_fields() {
    return std::make_tuple(json_field("token", &SessionCreateResponse::token),
                           json_field("bot_link", &SessionCreateResponse::bot_link));
  }
};

struct SessionStatusResponse {
  std::string status;
  std::optional<std::string> short_uuid;
  std::optional<std::string> subscription_url;
  std::optional<std::int64_t> telegram_id;
  std::optional<std::string> username;

  static constexpr std::string_view json_name = "SessionStatusResponse";
  static constexpr auto json_fields() {
    using S = SessionStatusResponse;
    return std::make_tuple(
        json_field("status", &S::status), json_field("short_uuid", &S::short_uuid),
        json_field("subscription_url", &S::subscription_url),
        json_field("telegram_id", &S::telegram_id), json_field("username", &S::username));
  }
};

struct TelegramProfile {
  std::string display_name;
  std::optional<std::string> username;
  std::optional<std::int64_t> telegram_id;
  std::optional<std::string> avatar_url;
  std::optional<bool> is_active;
  std::optional<std::string> plan_type;

  static constexpr std::string_view json_name = "TelegramProfile";
  static constexpr auto json_fields() {
    using P = TelegramProfile;
    return std::make_tuple(
        json_field("displayName", &P::display_name), json_field("username", &P::username),
        json_field("telegramId", &P::telegram_id), json_field("avatarUrl", &P::avatar_url),
        json_field("isActive", &P::is_active), json_field("planType", &P::plan_type));
  }
};

// The error texts are the page's: "Failed to create client: {}", "Failed to
// send request: {}", "Server returned error status: {}", "Failed to parse
// response: {}".
Result<SessionCreateResponse, std::string> create_tg_auth_session(App& app);
Result<SessionStatusResponse, std::string> poll_tg_auth_status(App& app, std::string_view token);
Result<TelegramProfile, std::string> get_telegram_profile(App& app, std::string_view short_uuid);

// `text` as one path segment: everything but ASCII letters, digits, "-",
// ".", "_" and "~" percent-encoded.
std::string encode_path_segment(std::string_view text);

// "404 Not Found"; "599 <unknown status code>" without a standard phrase.
std::string status_with_reason(int status);

}  // namespace sorvanelle
