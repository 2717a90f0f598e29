// Writes a set of core configurations for the schema check: one per share-link
// and Xray variant in each mode, and documents rich in settings. The check
// itself (validate.mjs) runs them through the core's published schema.
//
//   write-schema-samples <folder>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "config_builder/core_document.h"
#include "config_builder/proxy_entry.h"

namespace {

using namespace sorvanelle;

// Why the schema rejects a document although the system must write it so,
// and the schema's own error that says it: the value's place in the document,
// the keyword that fails there and a text found in the error's parameters
// (the pattern or the allowed values). A rejection for another reason fails.
struct Rejection {
  // Written into the exceptions file for a human reader, next to the three fields that identify
  // the error.
  std::string why;
  // A path from the document's root with list positions counted from 0: "/proxies/0/flow" is the
  // flow of the first proxy.
  std::string at;
  std::string keyword;
  // A part of the text is enough: "^DOMAIN-SUFFIX(" is only the beginning of a pattern.
  std::string detail;
};

// One input, from which main writes two documents, such as trojan-alpn-proxy.yaml and
// trojan-alpn-tun.yaml. Names have to be unique, or a later sample would overwrite the files of an
// earlier one.
struct Sample {
  std::string name;
  // A share link or an Xray JSON text. It is used twice: parsed by build_proxy_entry, and handed
  // as it stands to compose_core_document.
  std::string raw;
  CoreDocumentSettings settings;
  // When set, it is recorded for both modes; when empty, neither document gets an entry in the
  // exceptions file.
  std::optional<Rejection> expected_rejection;
};

CoreDocumentSettings rich_settings() {
  CoreDocumentSettings s;
  s.bypass_ru = true;
  s.split_tunneling_mode = "whitelist";
  // Untidy on purpose: one name has spaces around it and one is empty, so the check sees what the
  // composer makes of such items.
  s.excluded_apps = std::vector<std::string>{" Telegram.exe ", "", "steam.exe"};
  // One item for each form of entry: the four prefixes and a domain without any.
  s.custom_direct_domains =
      std::vector<std::string>{"regexp:^corp\\.", "domain:intranet.test", "full:exact.test",
                               "geosite:private", "plain.test"};
  s.tun_stack = "gvisor";
  return s;
}

std::vector<Sample> samples() {
  // The link stops inside its query, so a sample adds parameters beginning with "&" and may close
  // with a "#" name, as vless-tcp-reality does.
  const std::string vless_reality =
      "vless://0b6e3c1c-2d1b-4c4e-9a5f-8d3e2f1a0b9c@nl.example.test:443?security=reality&pbk="
      "kX1pZ2VfcHVibGljX2tleV9mb3JfdGVzdHMwMDAwMDA&sid=6ba85179e30d4fc2&sni=www.example.test&fp="
      "chrome";
  std::vector<Sample> list = {
      {"hysteria2-plain", "hysteria2://secret@hy.example.test:443?sni=hy.example.test", {}, {}},
      {"hysteria2-obfs", "hy2://secret@hy.example.test:8443?obfs=salamander&insecure=1", {}, {}},
      {"vless-tcp-reality", vless_reality + "&type=tcp&flow=xtls-rprx-vision#NL", {}, {}},
      {"vless-ws-tls",
       "vless://0b6e3c1c-2d1b-4c4e-9a5f-8d3e2f1a0b9c@ws.example.test:443?security=tls&type=ws&path="
       "%2Fws&host=cdn.example.test&sni=cdn.example.test",
       {},
       {}},
      {"vless-grpc-reality", vless_reality + "&type=grpc&serviceName=grpc-svc", {}, {}},
      {"vless-xhttp-tls",
       "vless://"
       "0b6e3c1c-2d1b-4c4e-9a5f-8d3e2f1a0b9c@x.example.test:443?security=tls&type=xhttp&path="
       "%2Fx&host=x.example.test&mode=auto&extra=%7B%22noSSEHeader%22%3Atrue%2C%22xPaddingBytes%22%"
       "3A"
       "%22100-1000%22%2C%22xmux%22%3A%7B%22maxConcurrency%22%3A%2216-32%22%2C%22cMaxReuseTimes%22%"
       "3A"
       "64%7D%7D",
       {},
       {}},
      {"vless-empty-flow",
       vless_reality + "&type=tcp&flow=",
       {},
       Rejection{"an empty flow is written as given; the schema allows only known flow names",
                 "/proxies/0/flow", "enum", "xtls-rprx-vision"}},
      {"trojan-alpn",
       "trojan://pass@tr.example.test:443?sni=tr.example.test&alpn=h2%2Chttp%2F1.1",
       {},
       {}},
      {"trojan-ipv6",
       "trojan://pass@[2001:db8::1]:443",
       {},
       Rejection{"the server keeps the brackets of an IPv6 host; the schema wants the bare address",
                 "/proxies/0/server", "pattern", "^(?:(?:[0-9A-Fa-f]{1,4}:){7}"}},
      {"xray-vless-reality-grpc",
       R"({"outbounds":[{"protocol":"freedom"},{"protocol":"vless","settings":{"vnext":[{"address":"nl.example.test","port":443,"users":[{"id":"0b6e3c1c-2d1b-4c4e-9a5f-8d3e2f1a0b9c"}]}]},"streamSettings":{"security":"reality","network":"grpc","realitySettings":{"publicKey":"kX1pZ2VfcHVibGljX2tleV9mb3JfdGVzdHMwMDAwMDA","shortId":"6ba8","fingerprint":"chrome","serverName":"www.example.test"},"grpcSettings":{"serviceName":"svc"}}}],"routing":{"rules":[{"outboundTag":"direct","domain":["geosite:private","full:router.test"],"ip":["geoip:private","10.0.0.0/8"],"port":"53,123"},{"outboundTag":"proxy","domain":["regexp:.*\\.example\\.test$"]}]}})",
       {},
       {}},
      {"xray-trojan-tls",
       R"({"protocol":"trojan","settings":{"servers":[{"address":"tr.example.test","port":443,"password":"pass"}]},"streamSettings":{"security":"tls","tlsSettings":{"serverName":"tr.example.test","allowInsecure":true}}})",
       {},
       {}},
      {"xray-hysteria2-finalmask",
       R"({"protocol":"hysteria","version":2,"server":"hy.example.test","server_port":8443,"settings":{"auth":"secret"},"streamSettings":{"tlsSettings":{"serverName":"hy.example.test"},"finalmask":{"udp":[{"type":"salamander","settings":{"password":"obfs-pass"}}]}}})",
       {},
       {}},
  };
  Sample rich{"settings-rich", vless_reality + "&type=tcp", rich_settings(), {}};
  list.push_back(rich);
  // "/rules/1" is the second rule of the document. The position depends on what the composer
  // writes before the custom domains, so a new rule ahead of them means changing it here too.
  Sample bare_domain{"settings-bare-domain-prefix",
                     vless_reality + "&type=tcp",
                     {},
                     Rejection{"a bare \"domain:\" item gives DOMAIN-SUFFIX with an empty payload",
                               "/rules/1", "pattern", "^DOMAIN-SUFFIX("}};
  // The prefix with nothing after it is the whole point of this sample; the other settings keep
  // their defaults.
  bare_domain.settings.custom_direct_domains = std::vector<std::string>{"domain:"};
  list.push_back(bare_domain);
  return list;
}

}  // namespace

// Exit code 2 means a wrong call, 1 a sample that could not be turned into a proxy entry, and 0
// that the complete set was written.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: write-schema-samples <folder>\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  // Deletes the given folder with everything in it, so documents of renamed or dropped samples do
  // not linger. The argument must therefore never be a folder that holds anything else.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  // The ordered type keeps the order of insertion, so the exceptions are listed in the order of
  // the samples.
  nlohmann::ordered_json exceptions = nlohmann::ordered_json::object();
  for (const auto& sample : samples()) {
    // The entry does not depend on the mode, so it is built once and used for both documents.
    auto entry = build_proxy_entry(sample.raw);
    if (!entry) {
      std::fprintf(stderr, "%s: %s\n", sample.name.c_str(),
                   config_error_text(entry.error()).c_str());
      // Stops at the first bad sample. The documents written so far stay in the folder, but
      // expected-exceptions.json is missing because it is written last.
      return 1;
    }
    for (const char* mode : {"proxy", "tun"}) {
      const std::string name = sample.name + "-" + mode;
      // The stream is a temporary, so the file is flushed and closed at the end of this statement.
      // Binary mode keeps line breaks as composed on every platform.
      std::ofstream(folder / (name + ".yaml"), std::ios::binary)
          << compose_core_document(CoreDocumentInputs{mode, "0f1e2d3c-4b5a-4978-8695-a4b3c2d1e0f9",
                                                      *entry, sample.raw, sample.settings});
      // The key carries the mode, so one sample gives two entries: trojan-ipv6 is listed as
      // trojan-ipv6-proxy and trojan-ipv6-tun.
      if (const auto& rejection = sample.expected_rejection) {
        exceptions[name] = {{"why", rejection->why},
                            {"at", rejection->at},
                            {"keyword", rejection->keyword},
                            {"detail", rejection->detail}};
      }
    }
  }
  std::ofstream(folder / "expected-exceptions.json", std::ios::binary) << exceptions.dump(2);
  return 0;
}
