// The shortcuts taken for large subscriptions must answer exactly what the
// full readings they skip would have answered.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/link_component.h"
#include "subscription/raw_config.h"

namespace sorvanelle {
namespace {

std::optional<std::string> value_in_parsed_map(std::string_view query, std::string_view key) {
  const LinkQuery map = parse_link_query(query);
  const auto found = map.find(key);
  if (found == map.end()) return std::nullopt;
  return found->second;
}

TEST(QueryValueFastPath, AgreesWithTheParsedQuery) {
  const struct {
    const char* name;
    std::string query;
    std::string key;
  } cases[] = {
      {"plain value", "sni=a.test&type=ws&pbk=xyz", "type"},
      {"later pair wins", "type=ws&type=grpc", "type"},
      {"escaped key", "typ%65=xhttp", "type"},
      {"plus in the key", "server+description=x", "server description"},
      {"escaped key that is not UTF-8 stays as written", "type%FF=ws&type=tcp", "type"},
      {"the undecodable key itself", "type%FF=ws", "type%FF"},
      {"plus and escapes in the value", "type=a+b%2Bc%20d", "type"},
      {"value that is not UTF-8 after decoding", "type=%C3%28", "type"},
      {"stray percent", "type=100%&x=%4", "type"},
      {"empty value", "type=&sni=a", "type"},
      {"value holding =", "type=a=b", "type"},
      {"pair without =", "type&sni=a", "type"},
      {"empty key", "=x&type=y", ""},
      {"letter case counts", "Type=ws", "type"},
      {"empty query", "", "type"},
      {"raw bytes that are not UTF-8", "type=\xFF+", "type"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(link_query_value(c.query, c.key), value_in_parsed_map(c.query, c.key));
  }
}

// The quick rejection looks for the member names as written; an escaped name
// must still be read.
TEST(UsableRawConfigFastPath, EscapedMemberNamesStillCount) {
  EXPECT_TRUE(is_usable_raw_config(R"({"\u006futbounds":[{"protocol":"trojan"}]})"));
  EXPECT_TRUE(is_usable_raw_config(R"({"outbounds":[{"protocol":"trojan"}]})"));
  EXPECT_FALSE(is_usable_raw_config(R"({"remarks":"DE 1","outbound":"trojan"})"));
  EXPECT_FALSE(is_usable_raw_config(R"({"remarks":"outbounds"})"));
}

}  // namespace
}  // namespace sorvanelle
