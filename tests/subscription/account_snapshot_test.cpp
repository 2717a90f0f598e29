#include "subscription/account_snapshot.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>

#include "subscription/traffic_values.h"

namespace sorvanelle {
namespace {

constexpr std::uint64_t kNow = 1'767'139'200;  // 2025-12-31T00:00:00Z

const SnapshotTexts kTexts{"Sorvanelle", "https://support.sorvanelle.test", "/whitelist-sub/",
                           "https://wl.sorvanelle.test/api/public/traffic/", "/bs-traffic"};

struct Response {
  // Defaults for every member, so rows name only what they set.
  std::map<std::string, std::string> headers = {};
  std::string body = {};
  std::string link = "https://sub.sorvanelle.test/s/abcdef";
  int status = 200;
  WhitelistFetch fetch = nullptr;
};

SubscriptionSnapshot snapshot_of(const Response& r) {
  HeaderLookup lookup = [&r](std::string_view name) -> std::optional<std::string> {
    auto it = r.headers.find(std::string(name));
    if (it == r.headers.end()) return std::nullopt;
    return it->second;
  };
  return build_subscription_snapshot(lookup, r.status, r.body, r.link, kTexts, r.fetch, kNow)
      .snapshot;
}

TEST(AccountSnapshot, AResponseWithoutAccountHeaders) {
  EXPECT_EQ(to_json(snapshot_of({})).dump(),
            R"({"profileTitle":"Sorvanelle","userStatus":"HTTP 200","username":"Sorvanelle",)"
            R"("userDescription":"","usedTrafficBytes":0,"trafficLimitBytes":0,"bsTraffic":null,)"
            R"("lifetimeTrafficBytes":0,"expireAt":"1970-01-01T00:00:00Z","daysLeft":0,)"
            R"("updateIntervalHours":6,"supportUrl":"https://support.sorvanelle.test",)"
            R"("hwid":{"active":false,"deviceLimit":0,"devicesUsed":0,"lastError":null},)"
            R"("lastUpdatedAt":"2025-12-31T00:00:00Z","announce":null})");
}

TEST(AccountSnapshot, TrafficExpiryAndInterval) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> headers;
    std::uint64_t used, limit;
    std::uint16_t days;
    std::uint8_t interval;
  };
  const std::string in36h = std::to_string(kNow + 36 * 3600);
  const std::string past = std::to_string(kNow - 1);
  const std::string far = std::to_string(kNow + 300ull * 366 * 86400);
  const Case cases[] = {
      {"userinfo",
       {{"subscription-userinfo", "upload=100; download=200; total=1000"}},
       300,
       1000,
       0,
       6},
      {"keys trimmed and case-folded",
       {{"subscription-userinfo", " Upload = 5 ;total=x"}},
       5,
       0,
       0,
       6},
      {"a sum past 2^64-1 stops there",
       {{"subscription-userinfo", "upload=18446744073709551615; download=1; total=10"}},
       UINT64_MAX,
       10,
       0,
       6},
      {"expire 36 h ahead", {{"subscription-userinfo", "expire=" + in36h}}, 0, 0, 1, 6},
      {"expire past", {{"subscription-userinfo", "expire=" + past}}, 0, 0, 0, 6},
      {"expire 300 years ahead", {{"subscription-userinfo", "expire=" + far}}, 0, 0, 65535, 6},
      {"interval 12", {{"profile-update-interval", "12"}}, 0, 0, 0, 12},
      {"interval 0", {{"profile-update-interval", "0"}}, 0, 0, 0, 0},
      {"interval 300", {{"profile-update-interval", "300"}}, 0, 0, 0, 6},
      {"interval 12h", {{"profile-update-interval", "12h"}}, 0, 0, 0, 6},
      {"interval with a space", {{"profile-update-interval", " 12"}}, 0, 0, 0, 6},
      {"interval -1", {{"profile-update-interval", "-1"}}, 0, 0, 0, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto s = snapshot_of({c.headers});
    EXPECT_EQ(s.used_traffic_bytes, c.used);
    EXPECT_EQ(s.traffic_limit_bytes, c.limit);
    EXPECT_EQ(s.days_left, c.days);
    EXPECT_EQ(s.update_interval_hours, c.interval);
  }
}

TEST(AccountSnapshot, TitleAnnouncementAndUser) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> headers;
    std::string title, username, description;
  };
  const Case cases[] = {
      {"title from base64 header",
       {{"profile-title-base64", "base64:0J/RgNC+0YTQuNC70Yw="}},
       "\xD0\x9F\xD1\x80\xD0\xBE\xD1\x84\xD0\xB8\xD0\xBB\xD1\x8C",
       "\xD0\x9F\xD1\x80\xD0\xBE\xD1\x84\xD0\xB8\xD0\xBB\xD1\x8C",
       ""},
      {"undecodable prefix kept",
       {{"profile-title", "base64:%%%"}},
       "base64:%%%",
       "base64:%%%",
       ""},
      {"handle from the description",
       {{"x-user-description", "Telegram TG: @Some_User, premium"}},
       "Sorvanelle",
       "@Some_User",
       "Telegram TG: @Some_User, premium"},
      {"short handle falls through to the user headers",
       {{"x-user-description", "tg:abc"}, {"x-username", "named"}},
       "Sorvanelle",
       "named",
       "tg:abc"},
      {"handle of 33 characters",
       {{"x-user-description", "tg:" + std::string(33, 'a')}},
       "Sorvanelle",
       "Sorvanelle",
       "tg:" + std::string(33, 'a')},
      {"file name in double quotes",
       {{"content-disposition", "attachment; filename=\"my_profile\""}},
       "Sorvanelle",
       "@my_profile",
       ""},
      {"file name with a dot",
       {{"content-disposition", "attachment; filename=config.yaml"}},
       "Sorvanelle",
       "config.yaml",
       ""},
      {"only the filename* form",
       {{"content-disposition", "attachment; filename*=UTF-8''x"}},
       "Sorvanelle",
       "Sorvanelle",
       ""},
      {"a blank description hides later ones",
       {{"x-user-description", "  "}, {"profile-description", "tg:later_user"}},
       "Sorvanelle",
       "Sorvanelle",
       ""},
      {"a blank user name stops the search",
       {{"x-username", " "}, {"content-disposition", "attachment; filename=other_user"}},
       "Sorvanelle",
       "Sorvanelle",
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto s = snapshot_of({c.headers});
    EXPECT_EQ(s.profile_title, c.title);
    EXPECT_EQ(s.username, c.username);
    EXPECT_EQ(s.user_description, c.description);
  }
  EXPECT_EQ(snapshot_of({{{"announce", "base64:SGVsbG8="}}}).announce, "Hello");
  EXPECT_EQ(snapshot_of({{{"x-announce", "  "}}}).announce, std::nullopt);
  EXPECT_EQ(snapshot_of({{{"x-user-status", "active"}}}).user_status, "active");
  EXPECT_EQ(snapshot_of({{{"x-user-status", " "}}, "", "https://x.test/s/abcdef", 203}).user_status,
            "HTTP 203");
}

TEST(AccountSnapshot, DeviceLimit) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> headers;
    bool active;
    int limit, used;
    std::optional<std::string> error;
  };
  const Case cases[] = {
      {"not supported wins over active",
       {{"x-hwid-not-supported", "TRUE"}, {"x-hwid-active", "1"}},
       false,
       0,
       0,
       "HWID is not supported by this subscription response"},
      {"limit reached",
       {{"x-hwid-max-devices-reached", "1"}, {"x-hwid-limit", "3"}},
       false,
       3,
       0,
       "HWID device limit has been reached"},
      {"limit 5 without active", {{"x-hwid-limit", "5"}}, false, 5, 0, std::nullopt},
      {"limit 1 counts as active", {{"x-hwid-limit", "1"}}, true, 1, 0, std::nullopt},
      {"limit from the announcement",
       {{"x-hwid-max-devices-announce", "up to 3 devices"}},
       false,
       3,
       0,
       std::nullopt},
      {"limit not a number",
       {{"x-hwid-limit", "many"}, {"x-hwid-max-devices-announce", "3"}},
       false,
       3,
       0,
       std::nullopt},
      {"devices used",
       {{"x-hwid-active", "true"}, {"x-hwid-devices-used", "2 of 5"}},
       true,
       0,
       2,
       std::nullopt},
      {"used without digits hides the other",
       {{"x-hwid-devices-used", "none"}, {"x-hwid-used", "4"}},
       false,
       0,
       0,
       std::nullopt},
      {"flags are not trimmed", {{"x-hwid-active", " true"}}, false, 0, 0, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto hwid = snapshot_of({c.headers}).hwid;
    EXPECT_EQ(hwid.active, c.active);
    EXPECT_EQ(hwid.device_limit, c.limit);
    EXPECT_EQ(hwid.devices_used, c.used);
    EXPECT_EQ(hwid.last_error, c.error);
  }
}

TEST(AccountSnapshot, WhitelistTraffic) {
  struct Case {
    const char* name;
    Response response;
    std::optional<BsTrafficSnapshot> traffic;
  };
  const Case cases[] = {
      {"split headers",
       {{{"x-bs-traffic-remaining", "2 GB"}, {"x-bs-traffic-limit", "10 GB"}}},
       BsTrafficSnapshot{8589934592, 2147483648, 10737418240}},
      {"combined header",
       {{{"x-bs-traffic", "1,5 / 10 GB"}}},
       BsTrafficSnapshot{9126805504, 1610612736, 10737418240}},
      // The limit's unit serves both sides; the remaining side's only when
      // the limit has none.
      {"the limit's unit wins",
       {{{"x-bs-traffic", "2 MB / 3 GB"}}},
       BsTrafficSnapshot{1073741824, 2147483648, 3221225472}},
      {"a unit on the remaining side only",
       {{{"x-bs-traffic", "1,5 GB / 10"}}},
       BsTrafficSnapshot{9126805504, 1610612736, 10737418240}},
      {"a body line",
       {{},
        "vless://a\n\xD0\x91\xD0\xA1 \xD1\x82\xD1\x80\xD0\xB0\xD1\x84\xD0\xB8\xD0\xBA: 3 GB / 5 "
        "GB\r\n"},
       BsTrafficSnapshot{2147483648, 3221225472, 5368709120}},
      {"subscription traffic qualifies",
       {{}, "Subscription traffic: 5 GB / 10 GB"},
       BsTrafficSnapshot{5368709120, 5368709120, 10737418240}},
      {"a combined header that does not parse passes on",
       {{{"x-bs-traffic", "lots"}, {"bs-traffic", "upload=1; download=1; total=10"}}},
       BsTrafficSnapshot{2, 8, 10}},
      {"a userinfo sum past 2^64-1 stops there and leaves nothing",
       {{{"x-bs-traffic", "upload=18446744073709551615; download=5; total=100"}}},
       BsTrafficSnapshot{UINT64_MAX, 0, 100}},
      {"the same in a body line",
       {{}, "vless://a\nupload=18446744073709551615; download=5; total=100; BS traffic\n"},
       BsTrafficSnapshot{UINT64_MAX, 0, 100}},
      {"more used than allowed leaves nothing",
       {{{"x-bs-traffic-used", "12 GB"}, {"x-bs-traffic-limit", "10 GB"}}},
       BsTrafficSnapshot{12884901888, 0, 10737418240}},
      {"more remaining than allowed used nothing",
       {{{"x-bs-traffic", "12 / 10"}}},
       BsTrafficSnapshot{0, 12, 10}},
      {"nothing", {}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(snapshot_of(c.response).bs_traffic, c.traffic);
  }
}

TEST(AccountSnapshot, WhitelistEndpointOnlyForMarkedLinksAndUsableAnswers) {
  std::vector<std::string> asked;
  const auto answering = [&asked](std::string body) {
    return [&asked, body](const std::string& url) -> std::optional<std::string> {
      asked.push_back(url);
      return body;
    };
  };
  Response marked{{{"x-bs-traffic", "1 / 2 GB"}},
                  "",
                  "https://sub.sorvanelle.test/whitelist-sub/Abc_12-x/?t=1#n",
                  200,
                  answering(R"({"remainingBytes":30,"limitBytes":100})")};
  EXPECT_EQ(snapshot_of(marked).bs_traffic, (BsTrafficSnapshot{70, 30, 100}));
  EXPECT_EQ(asked, std::vector<std::string>{
                       "https://wl.sorvanelle.test/api/public/traffic/Abc_12-x/bs-traffic"});

  marked.fetch = answering(R"({"remainingBytes":300,"limitBytes":100})");
  EXPECT_EQ(snapshot_of(marked).bs_traffic, (BsTrafficSnapshot{0, 300, 100}))
      << "more remaining than allowed: nothing used";

  marked.fetch = answering(R"({"remainingBytes":0,"limitBytes":0})");
  EXPECT_EQ(snapshot_of(marked).bs_traffic, (BsTrafficSnapshot{1073741824, 1073741824, 2147483648}))
      << "a limit of 0 falls back to the headers";
  marked.fetch = answering(R"({"remainingBytes":1,"limitBytes":2,"limitBytes":3})");
  EXPECT_EQ(snapshot_of(marked).bs_traffic->limit_bytes, 2147483648u)
      << "a repeated key is unusable";

  asked.clear();
  Response unmarked{{}, "", "https://sub.sorvanelle.test/s/abcdef", 200, answering("{}")};
  (void)snapshot_of(unmarked);
  Response short_segment{
      {}, "", "https://sub.sorvanelle.test/whitelist-sub/abc", 200, answering("{}")};
  (void)snapshot_of(short_segment);
  EXPECT_TRUE(asked.empty());
}

TEST(TrafficValues, NumbersAndUnits) {
  EXPECT_EQ(first_decimal_number("about 1,5 GB"), 1.5);
  EXPECT_EQ(first_decimal_number("1,000.5"), std::nullopt);
  EXPECT_EQ(first_decimal_number("."), std::nullopt);
  EXPECT_EQ(first_decimal_number("x .5 y"), 0.5);
  EXPECT_EQ(first_decimal_number("7, then"), 7.0);
  EXPECT_EQ(first_decimal_number(std::string(400, '9')), std::numeric_limits<double>::infinity());
  EXPECT_EQ(first_decimal_number("0." + std::string(400, '0') + "1"), 0.0);
  EXPECT_EQ(size_unit_multiplier("2 \xD0\xB3\xD0\xB1"), 1073741824.0) << "Cyrillic, lower case";
  EXPECT_EQ(size_unit_multiplier("2 tib"), 1099511627776.0);
  EXPECT_EQ(size_in_bytes("0.5 KB"), 512u);
  EXPECT_EQ(size_in_bytes("1e30 TB"), 1099511627776u) << "the number is the run of digits: 1";
  EXPECT_EQ(size_in_bytes("99999999999999999999 TB"), UINT64_MAX);
  EXPECT_EQ(parse_u8_decimal("+7"), 7);
  EXPECT_EQ(parse_u8_decimal("256"), std::nullopt);
  EXPECT_EQ(format_iso8601_utc(0), "1970-01-01T00:00:00Z");
  EXPECT_EQ(format_iso8601_utc(951782400), "2000-02-29T00:00:00Z");
  EXPECT_EQ(format_iso8601_utc(253402300799), "9999-12-31T23:59:59Z");
}

}  // namespace
}  // namespace sorvanelle
