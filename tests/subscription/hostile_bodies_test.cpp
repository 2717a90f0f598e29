// Bodies no honest provider sends, as a broken or hostile server might: deep
// nesting, one enormous line, pages of junk, one name repeated tens of
// thousands of times. Each must give a plain answer without exhausting the
// stack (the Windows main thread has far less of it than Linux), and the
// answer must stay in proportion to the body.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/utf8.h"
#include "subscription/host_list.h"

namespace sorvanelle {
namespace {

constexpr std::size_t kDeep = 1'000'000;
constexpr std::size_t kTenMegabytes = 10 * 1024 * 1024;

std::string repeated(std::string_view piece, std::size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

std::string deep_arrays(std::size_t depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

std::string deep_objects(std::size_t depth) {
  return repeated(R"({"a":)", depth) + "1" + std::string(depth, '}');
}

std::string base64_of(std::string_view bytes) {
  static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve(bytes.size() / 3 * 4 + 4);
  unsigned bits = 0;
  int pending = 0;
  for (const char c : bytes) {
    bits = (bits << 8) | static_cast<unsigned char>(c);
    pending += 8;
    while (pending >= 6) {
      pending -= 6;
      out.push_back(alphabet[(bits >> pending) & 63]);
    }
  }
  if (pending > 0) out.push_back(alphabet[(bits << (6 - pending)) & 63]);
  while (out.size() % 4 != 0) out.push_back('=');
  return out;
}

// Every byte the answer holds in its texts: what the page will be sent.
std::size_t text_bytes(const std::vector<HostSnapshot>& hosts) {
  std::size_t total = 0;
  for (const HostSnapshot& h : hosts) {
    total += h.id.size() + h.name.size() + h.countryCode.size() + h.cityLabel.size() +
             h.protocol.size() + h.kind.size() + h.group.size();
    if (h.description) total += h.description->size();
    if (h.rawConfig) total += h.rawConfig->size();
  }
  return total;
}

std::size_t selected_count(const std::vector<HostSnapshot>& hosts) {
  std::size_t n = 0;
  for (const HostSnapshot& h : hosts) n += h.selected ? 1 : 0;
  return n;
}

TEST(HostileBodies, DeepJsonGivesNothingAndKeepsTheStack) {
  const std::string arrays = deep_arrays(kDeep);
  const std::string objects = deep_objects(kDeep);
  const struct {
    const char* name;
    std::string body;
  } cases[] = {
      {"arrays", arrays},
      {"objects", objects},
      {"arrays in base64", base64_of(arrays)},
      {"deep value inside a host object",
       R"({"hosts":[{"name":"DE 1","config":)" + objects + "}]}"},
      {"deep value inside an outbound",
       R"({"outbounds":[{"tag":"DE 1","protocol":"vless","settings":)" + arrays + "}]}"},
  };
  const std::vector<HostLabel> one_label = {{"Berlin", "DE", "- name: Berlin", "main"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(build_host_list(c.body, {}).empty());
    EXPECT_TRUE(collect_host_labels(c.body).empty());
    // The labels still name their hosts: a bad body does not hide them.
    const auto labelled = build_host_list(c.body, one_label);
    ASSERT_EQ(labelled.size(), 1u);
    EXPECT_EQ(labelled[0].name, "Berlin");
  }
}

TEST(HostileBodies, NestingUpToTheReadersLimitIsRead) {
  // 127 arrays around one label object: the 128 levels the reader takes.
  const auto nested = [](std::size_t arrays) {
    return std::string(arrays, '[') + R"({"remarks":"DE 1"})" + std::string(arrays, ']');
  };
  const auto labels = collect_host_labels(nested(127));
  ASSERT_EQ(labels.size(), 1u);
  EXPECT_EQ(labels[0].name, "1");
  EXPECT_EQ(labels[0].countryCode, "DE");
  // One level more is refused whole; the text is then no label line either.
  EXPECT_TRUE(collect_host_labels(nested(128)).empty());
}

TEST(HostileBodies, TenMegabyteLineGivesAtMostOneHost) {
  const struct {
    const char* name;
    std::string body;
    std::size_t hosts;
    const char* id;
  } cases[] = {
      {"share link with a ten-megabyte name",
       "vless://id@192.0.2.1:443?type=ws#Germany%20" + std::string(kTenMegabytes, 'x'), 1, nullptr},
      {"Clash line of flags",
       "- name: " + repeated("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA", kTenMegabytes / 8), 1, "host-0"},
      // Valid base64 of zero bytes: decodes to one long line of NULs.
      {"base64 letters", std::string(kTenMegabytes, 'A'), 0, nullptr},
      {"no scheme", std::string(kTenMegabytes, '#'), 0, nullptr},
      {"scheme separators only", repeated("://", kTenMegabytes / 3), 0, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto hosts = build_host_list(c.body, {});
    ASSERT_EQ(hosts.size(), c.hosts);
    if (c.id) {
      EXPECT_EQ(hosts[0].id, c.id);
    }
    for (const HostSnapshot& h : hosts) {
      EXPECT_TRUE(is_valid_utf8(h.name));
      EXPECT_TRUE(h.selected);
    }
    // Name, id and raw configuration each hold at most the line once.
    EXPECT_LE(text_bytes(hosts), 4 * c.body.size());
  }
}

TEST(HostileBodies, HundredThousandJunkLinesGiveNoHost) {
  const char* const junk[] = {
      "://",
      "https://sorvanelle.test/%ZZ",
      "- name:",
      "name: ''\"\"",
      "vless:/only-one-slash",
      "\t \r",
      "#fragment only",
      "?type=ws#x",
      "- {name: flow, type: ss}",
      "\xEF\xBF\xBD\xEF\xBF\xBD bytes the download replaced",
      "hy3://unknown@192.0.2.1:443#x",
      "{",
      "]",
      "\xE2\x80\xA8",  // a line separator, which is white space
  };
  std::string body;
  for (std::size_t i = 0; i < 100'000; ++i) {
    body += junk[i % std::size(junk)];
    body += i % 3 == 0 ? "\r\n" : "\n";
  }
  EXPECT_TRUE(build_host_list(body, {}).empty());
  EXPECT_TRUE(collect_host_labels(body).empty());

  // The junk takes no place in the list: the one link after it is host 0.
  const auto hosts = build_host_list(body + "trojan://p@192.0.2.1:443#Warsaw\n", {});
  ASSERT_EQ(hosts.size(), 1u);
  EXPECT_EQ(hosts[0].id, "warsaw-0");
  EXPECT_TRUE(hosts[0].selected);
}

TEST(HostileBodies, FiftyFiveThousandHostsOfOneName) {
  constexpr std::size_t kHosts = 55'300;  // the marks run past U+D7FF into the surrogates
  const std::string body = repeated("trojan://c2VjcmV0@192.0.2.1:443#Same\n", kHosts);
  const auto hosts = build_host_list(body, {});
  ASSERT_EQ(hosts.size(), kHosts);
  EXPECT_EQ(hosts[0].name, "Same");
  EXPECT_EQ(hosts[1].name, "Same · B");
  EXPECT_EQ(hosts.back().name, "Same · Z");
  std::unordered_set<std::string> ids;
  for (const HostSnapshot& h : hosts) {
    ids.insert(h.id);
    ASSERT_TRUE(is_valid_utf8(h.name)) << h.id;
  }
  EXPECT_EQ(ids.size(), kHosts);
  EXPECT_EQ(selected_count(hosts), 1u);
  EXPECT_TRUE(hosts[0].selected);
  EXPECT_LE(text_bytes(hosts), 4 * body.size());
}

}  // namespace
}  // namespace sorvanelle
