#pragma once
// Subscription bodies of every form, as large as a benchmark asks. The same
// seed and count give the same bytes on every machine and compiler (the
// generator is our own, not <random>'s distributions, whose results differ
// between standard libraries), so figures from two runs compare.
//
// Names, countries and protocols are mixed the way provider lists mix them:
// flags, Russian and English country words, SMART/AUTO/BS words, a few
// repeated names; addresses are documentation ranges and .test names only.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace sorvanelle::bench {

// `count` share links (vless, trojan and hysteria2), one a line, each about
// 500 bytes long (450 to 550), so 10,000 links make about 5 MB.
std::string share_link_body(std::uint64_t seed, std::size_t count);

// `text` in the standard base64 alphabet with padding, on one line, as panels
// serve subscriptions.
std::string base64_body(std::string_view text);

// {"hosts":[...]} with `count` host objects, one a line, each carrying a
// share link of share_link_body's kind and a base64 description.
std::string json_host_body(std::uint64_t seed, std::size_t count);

// An Xray configuration with `count` proxy outbounds (tags such as "DE 17",
// "NL-SMART 3"), a balancer every 50 outbounds, and the direct and block
// outbounds; `labels` is the JSON label response naming each outbound the
// way providers do ("🇩🇪 Germany 17"), so that every label finds its
// outbound through the English form of the tag.
struct XrayCorpus {
  std::string config;
  std::string labels;
};
XrayCorpus xray_corpus(std::uint64_t seed, std::size_t count);

// A Clash YAML document whose "proxies:" list holds `count` proxies of
// several lines each, followed by one url-test group.
std::string clash_body(std::uint64_t seed, std::size_t count);

}  // namespace sorvanelle::bench
