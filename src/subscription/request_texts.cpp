#include "subscription/request_texts.h"

#include <cstddef>
#include <string_view>

namespace sorvanelle {
namespace {

struct MaskedText {
  std::string_view bytes;
};

#define SORVANELLE_MASKED_TEXT(name, bytes, length) \
  inline constexpr MaskedText k##name{std::string_view(bytes, length)};
#include "subscription_texts.inc"
#undef SORVANELLE_MASKED_TEXT

std::string unmask(MaskedText text) {
  std::string out(text.bytes);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const auto key = static_cast<unsigned char>((kTextMaskKey + 29 * i) % 256);
    out[i] = static_cast<char>(static_cast<unsigned char>(out[i]) ^ key);
  }
  return out;
}

}  // namespace

SubscriptionRequestTexts subscription_request_texts() {
  SubscriptionRequestTexts t;
  t.scheme = "https";
  t.allowed_hosts = {unmask(kALLOWED_HOST_A), unmask(kALLOWED_HOST_B), unmask(kALLOWED_HOST_C)};
  t.label_skip_host = unmask(kLABEL_SKIP_HOST);
  t.user_agent_prefix = unmask(kUSER_AGENT_PREFIX);
  t.user_agent_middle = unmask(kUSER_AGENT_MIDDLE);
  t.accept_value = unmask(kACCEPT_VALUE);
  t.client_header_a = {unmask(kCLIENT_HEADER_A_NAME), unmask(kCLIENT_HEADER_A_VALUE)};
  t.client_header_b = {unmask(kCLIENT_HEADER_B_NAME), unmask(kCLIENT_HEADER_B_VALUE)};
  t.identity_header = unmask(kIDENTITY_HEADER_NAME);
  t.client_header_c = {unmask(kCLIENT_HEADER_C_NAME), unmask(kCLIENT_HEADER_C_VALUE)};
  t.platform_header = unmask(kPLATFORM_HEADER_NAME);
  t.device_header = unmask(kDEVICE_HEADER_NAME);
  t.version_header = unmask(kVERSION_HEADER_NAME);
  t.format_header = unmask(kFORMAT_HEADER_NAME);
  t.label_user_agent = unmask(kLABEL_USER_AGENT);
  t.default_support_url = unmask(kDEFAULT_SUPPORT_URL);
  t.default_profile_title = unmask(kDEFAULT_PROFILE_TITLE);
  t.whitelist_marker = unmask(kWHITELIST_MARKER);
  t.whitelist_url_prefix = unmask(kWHITELIST_URL_PREFIX);
  t.whitelist_url_suffix = unmask(kWHITELIST_URL_SUFFIX);
  return t;
}

std::string vendor_account_host() { return unmask(kACCOUNT_HOST); }

SnapshotTexts snapshot_texts(const SubscriptionRequestTexts& texts) {
  return {texts.default_profile_title, texts.default_support_url, texts.whitelist_marker,
          texts.whitelist_url_prefix, texts.whitelist_url_suffix};
}

}  // namespace sorvanelle
