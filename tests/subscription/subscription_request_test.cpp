#include "subscription/subscription_request.h"

#include <gtest/gtest.h>

#include "platform/registry.h"
#include "support/command_harness.h"

namespace sorvanelle {
namespace {

TEST(SubscriptionRequest, FormatAndUserAgent) {
  const SubscriptionRequestTexts texts = subscription_request_texts();
  EXPECT_EQ(requested_format("proxy"), "proxy");
  EXPECT_EQ(requested_format("PROXY"), "proxy");
  EXPECT_EQ(requested_format(" proxy"), "tun");
  EXPECT_EQ(requested_format("tun"), "tun");
  EXPECT_EQ(requested_format("anything"), "tun");
  EXPECT_EQ(subscription_user_agent(texts, "proxy"),
            texts.user_agent_prefix + "1.1.9" + texts.user_agent_middle + "PROXY)");
}

TEST(SubscriptionRequest, HeadersAreCheckedAndKeptInOrder) {
  const SubscriptionRequestTexts texts = subscription_request_texts();
  auto headers = build_request_headers(texts, "hw-id", "SorvanelleWindows(PC)", "tun");
  ASSERT_TRUE(headers);
  ASSERT_EQ(headers->size(), 8u);
  EXPECT_EQ((*headers)[0].name, texts.client_header_a.name);
  EXPECT_EQ((*headers)[2].name, texts.identity_header);
  EXPECT_EQ((*headers)[2].value, "hw-id");
  EXPECT_EQ((*headers)[4].value, "windows");
  EXPECT_EQ((*headers)[5].value, "SorvanelleWindows(PC)");
  EXPECT_EQ((*headers)[6].value, "1.1.9");
  EXPECT_EQ((*headers)[7].value, "tun");

  // The identity file is the user's: a line break in it must not add a header.
  for (const char* hwid :
       {"id\r\nX-Injected: 1", "id\rX-Injected: 1", "id\nX-Injected: 1", "id\x01", "id\x7f"}) {
    SCOPED_TRACE(hwid);
    auto refused = build_request_headers(texts, hwid, "label", "tun");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "failed to parse header value");
  }
  EXPECT_TRUE(build_request_headers(texts, "id\twith tab \xC3\xA9", "label", "tun"));

  std::vector<platform::HttpHeader> list;
  EXPECT_EQ(insert_request_header(list, "Bad Name", "v").error(), "invalid HTTP header name");
  EXPECT_EQ(insert_request_header(list, "", "v").error(), "invalid HTTP header name");
  ASSERT_TRUE(insert_request_header(list, "A", "1"));
  ASSERT_TRUE(insert_request_header(list, "B", "2"));
  ASSERT_TRUE(insert_request_header(list, "a", "3"));
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].value, "3") << "a later insert replaces in place";
}

TEST(SubscriptionRequest, DeviceLabelFromNameAndProcessor) {
  test::CommandHarness h;
  std::optional<std::string> computer = "DESK-1 ";
  h.app.environment_variable = [&](std::string_view) { return computer; };
  EXPECT_EQ(build_device_label(h.app), "SorvanelleWindows(DESK-1 )") << "no processor key";

  auto key = h.registry.create_key(platform::RegistryRoot::LocalMachine,
                                   "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0");
  ASSERT_TRUE(key);
  ASSERT_TRUE((*key)->write_text("ProcessorNameString", "  Test CPU @ 3GHz \t"));
  EXPECT_EQ(build_device_label(h.app), "SorvanelleWindows(DESK-1  - Test CPU @ 3GHz)");
  ASSERT_TRUE((*key)->write_text("ProcessorNameString", "   "));
  computer.reset();
  EXPECT_EQ(build_device_label(h.app), "SorvanelleWindows(Windows-PC - )");
}

TEST(SubscriptionRequest, AnswerReadings) {
  platform::HttpResponse response;
  response.headers = {{"Content-Type", "text/plain; charset=utf-8"},
                      {"profile-title", "\xD0\x9C\xD0\xBE\xD0\xB9"},
                      {"x-tabbed", "a\tb"}};
  EXPECT_EQ(header_string(response, "content-type"), "text/plain; charset=utf-8");
  EXPECT_EQ(header_string(response, "profile-title"), std::nullopt) << "non-ASCII";
  EXPECT_EQ(header_string(response, "x-tabbed"), "a\tb");
  EXPECT_EQ(header_string(response, "absent"), std::nullopt);

  EXPECT_EQ(body_snippet("Not\r\nFound\there"), "Not  Found here");
  EXPECT_EQ(body_snippet("short text"), "short text");
  EXPECT_EQ(body_snippet(std::string(500, 'x')), std::string(180, 'x'));
  std::string cyrillic;
  for (int i = 0; i < 200; ++i) cyrillic += "\xD0\xAF";
  EXPECT_EQ(body_snippet(cyrillic).size(), 360u) << "180 characters, not bytes";

  struct MaskCase {
    const char* link;
    const char* masked;
  };
  for (const MaskCase& c :
       {MaskCase{"https://h.test/sub/abcdefgh", "https://h.test/sub/***efgh"},
        MaskCase{"https://h.test/sub/x", "https://h.test/sub/***x"},
        MaskCase{"https://h.test/sub/", "https://h.test/sub/***"}, MaskCase{"no slash", "***"},
        MaskCase{"https://h.test/\xD0\xAF\xD0\xAF\xD0\xAF\xD0\xAF\xD0\xAF",
                 "https://h.test/***\xD0\xAF\xD0\xAF\xD0\xAF\xD0\xAF"}}) {
    EXPECT_EQ(mask_subscription_url(c.link), c.masked) << c.link;
  }
}

}  // namespace
}  // namespace sorvanelle
