#include "config_builder/xray_proxy_entry.h"

#include <gtest/gtest.h>

#include <string>

#include "base/json_reader.h"
#include "build_settings.h"

namespace sorvanelle {
namespace {

const std::string kDefaultObfs = build::kHysteria2DefaultObfsPassword;

Result<std::string, ConfigError> entry_from(const std::string& json) {
  auto config = parse_json(json);
  if (!config) {
    ADD_FAILURE() << "test input is not JSON: " << config.error().text();
    return fail(ConfigError{ConfigErrorKind::InvalidJson, config.error().text()});
  }
  return build_proxy_entry_from_xray(*config);
}

std::string entry_of(const std::string& json) {
  auto entry = entry_from(json);
  if (!entry) {
    ADD_FAILURE() << config_error_text(entry.error());
    return {};
  }
  return *entry;
}

constexpr const char* kHead = "  - name: \"selected\"\n";

TEST(XrayProxyEntry, GoldenEntryPerOutboundVariant) {
  struct Case {
    const char* name;
    std::string json;
    std::string entry;
  };
  const Case cases[] = {
      {"vless after a freedom outbound, no stream",
       R"({"outbounds":[{"protocol":"freedom","tag":"direct"},{"protocol":"vless","tag":"DE-1",
           "settings":{"vnext":[{"address":"v.example.test","port":443,
           "users":[{"id":"uuid-1","flow":"xtls-rprx-vision"}]}]}}]})",
       R"(  - name: "selected"
    type: vless
    server: "v.example.test"
    port: 443
    uuid: "uuid-1"
    cipher: auto
    udp: true
)"},
      {"vless reality grpc",
       R"({"outbounds":[{"protocol":"freedom"},{"protocol":"vless",
           "settings":{"vnext":[{"address":"v.example.test","port":443,"users":[{"id":"uuid-1"}]}]},
           "streamSettings":{"network":"grpc","security":"reality","realitySettings":{
             "publicKey":"PBK","shortId":"ab12","fingerprint":"chrome","serverName":"www.example.test"},
           "grpcSettings":{}}}]})",
       R"(  - name: "selected"
    type: vless
    server: "v.example.test"
    port: 443
    uuid: "uuid-1"
    cipher: auto
    udp: true
    tls: true
    reality-opts:
      public-key: "PBK"
      short-id: "ab12"
    client-fingerprint: "chrome"
    servername: "www.example.test"
    network: "grpc"
    grpc-opts:
      grpc-service-name: ""
)"},
      {"vless tls ws",
       R"({"protocol":"vless","settings":{"vnext":[{"address":"v.example.test","port":8443,
           "users":[{"id":"uuid-1"}]}]},
           "streamSettings":{"network":"ws","security":"tls","tlsSettings":{"serverName":"cdn.example.test",
             "fingerprint":"chrome","allowInsecure":true},
           "wsSettings":{"path":"/ws","headers":{"Host":"cdn.example.test"}}}})",
       R"(  - name: "selected"
    type: vless
    server: "v.example.test"
    port: 8443
    uuid: "uuid-1"
    cipher: auto
    udp: true
    tls: true
    servername: "cdn.example.test"
    client-fingerprint: "chrome"
    network: "ws"
    ws-opts:
      path: "/ws"
      headers:
        Host: "cdn.example.test"
)"},
      {"vless xhttp with extra, no security",
       R"({"protocol":"vless","settings":{"vnext":[{"address":"v.example.test","port":443,
           "users":[{"id":"uuid-1"}]}]},
           "streamSettings":{"network":"xhttp","xhttpSettings":{"path":"/xh","host":"h.example.test",
             "extra":{"noSSEHeader":false,"xPaddingBytes":100,"xmux":{"cMaxReuseTimes":64}}}}})",
       R"(  - name: "selected"
    type: vless
    server: "v.example.test"
    port: 443
    uuid: "uuid-1"
    cipher: auto
    udp: true
    network: "xhttp"
    xhttp-opts:
      path: "/xh"
      host: "h.example.test"
      mode: "packet-up"
      no-sse-header: false
      x-padding-bytes: 100
      reuse-settings:
        c-max-reuse-times: 64
)"},
      {"trojan tls allowInsecure",
       R"({"protocol":"trojan","settings":{"servers":[{"address":"t.example.test","port":8443,
           "password":"pw"}]},
           "streamSettings":{"network":"ws","security":"tls","tlsSettings":{"serverName":"sni.example.test",
             "fingerprint":"safari","allowInsecure":true}}})",
       R"(  - name: "selected"
    type: trojan
    server: "t.example.test"
    port: 8443
    password: "pw"
    udp: true
    tls: true
    servername: "sni.example.test"
    client-fingerprint: "safari"
    skip-cert-verify: true
)"},
      {"hysteria version 2 with finalmask obfs",
       R"({"protocol":"hysteria","version":2,"server":"hy.example.test","server_port":8443,
           "settings":{"auth":"secret"},
           "streamSettings":{"security":"none","tlsSettings":{"serverName":"sni.example.test",
             "allowInsecure":true},
           "finalmask":{"udp":[{"type":"salamander","settings":{"password":"veil"}}]}}})",
       R"(  - name: "selected"
    type: hysteria2
    server: "hy.example.test"
    port: 8443
    password: "secret"
    sni: "sni.example.test"
    skip-cert-verify: true
    obfs: salamander
    obfs-password: "veil"
)"},
      {"vmess",
       R"({"protocol":"vmess","settings":{"vnext":[{"address":"m.example.test","port":10086,
           "users":[{"id":"uuid-2"}]}]},"streamSettings":{"security":"tls"}})",
       R"(  - name: "selected"
    type: vmess
    server: "m.example.test"
    port: 10086
)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(entry_of(c.json), c.entry);
  }
}

TEST(XrayProxyEntry, ChoosesTheOutbound) {
  struct Case {
    const char* name;
    std::string json;
    std::string head;  // the four common lines; empty for "unsupported protocol or format"
  };
  const Case cases[] = {
      {"first proxy outbound wins",
       R"({"outbounds":[{"protocol":"dns"},{"protocol":"trojan","server":"a"},{"protocol":"vless"}]})",
       "    type: trojan\n    server: \"a\"\n    port: 0\n"},
      {"outbounds that name the protocol under type",
       R"({"outbounds":[{"type":"vless","server":"a"}]})", ""},
      {"outbounds of other protocols",
       R"({"outbounds":[{"protocol":"vmess"},{"protocol":"direct"}]})", ""},
      {"hysteria 1 inside outbounds", R"({"outbounds":[{"protocol":"hysteria","version":1}]})",
       "    type: hysteria\n    server: \"\"\n    port: 0\n"},
      {"top level type", R"({"type":"vless","server":"a","port":1})",
       "    type: vless\n    server: \"a\"\n    port: 1\n"},
      {"protocol text wins over type, even empty", R"({"protocol":"","type":"vless"})", ""},
      {"protocol of another type falls back to type", R"({"protocol":7,"type":"trojan"})",
       "    type: trojan\n    server: \"\"\n    port: 0\n"},
      {"a protocol wins over outbounds",
       R"({"protocol":"vmess","outbounds":[{"protocol":"vless"}]})",
       "    type: vmess\n    server: \"\"\n    port: 0\n"},
      {"empty object", "{}", ""},
      {"empty array", "[]", ""},
      {"string", R"("vless")", ""},
      {"outbounds not an array", R"({"outbounds":{"protocol":"vless"}})", ""},
      {"empty outbounds", R"({"outbounds":[]})", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto entry = entry_from(c.json);
    if (c.head.empty()) {
      ASSERT_FALSE(entry);
      EXPECT_EQ(config_error_text(entry.error()), "unsupported protocol or format");
    } else {
      ASSERT_TRUE(entry) << config_error_text(entry.error());
      EXPECT_TRUE(entry->starts_with(kHead + c.head)) << *entry;
    }
  }
}

TEST(XrayProxyEntry, FirstServerPortAndVersionThatFit) {
  struct Case {
    const char* name;
    std::string json;
    std::string head;
  };
  const Case cases[] = {
      {"server before settings", R"({"protocol":"x","server":"a","settings":{"server":"b"}})",
       "    type: x\n    server: \"a\"\n    port: 0\n"},
      {"settings server, then vnext, servers, address",
       R"({"protocol":"x","server":1,"settings":{"vnext":[{"address":"c"}],"servers":[{"address":"d"}],
           "address":"e"}})",
       "    type: x\n    server: \"c\"\n    port: 0\n"},
      {"empty vnext skipped",
       R"({"protocol":"x","settings":{"vnext":[],"servers":[{"address":"d","port":3}],"address":"e"}})",
       "    type: x\n    server: \"d\"\n    port: 3\n"},
      {"settings address last", R"({"protocol":"x","settings":{"address":"e","port":4}})",
       "    type: x\n    server: \"e\"\n    port: 4\n"},
      {"server_port before port", R"({"protocol":"x","server_port":1,"port":2})",
       "    type: x\n    server: \"\"\n    port: 1\n"},
      {"negative and float ports are skipped",
       R"({"protocol":"x","server_port":-1,"port":1.5,"settings":{"port":"443","vnext":[{"port":8443}]}})",
       "    type: x\n    server: \"\"\n    port: 8443\n"},
      {"no usable port", R"({"protocol":"x","port":-1,"settings":{"servers":[{"port":1.5}]}})",
       "    type: x\n    server: \"\"\n    port: 0\n"},
      {"largest number", R"({"protocol":"x","port":18446744073709551615})",
       "    type: x\n    server: \"\"\n    port: 18446744073709551615\n"},
      {"numbers beyond a double or 64 bits are no ports",
       R"({"protocol":"x","server_port":1e400,"port":100000000000000000000,"settings":{"port":7}})",
       "    type: x\n    server: \"\"\n    port: 7\n"},
      {"settings that is no object", R"({"protocol":"x","settings":[{"server":"a"}]})",
       "    type: x\n    server: \"\"\n    port: 0\n"},
      {"hysteria version as text, settings version next",
       R"({"protocol":"hysteria","version":"2","settings":{"version":2}})",
       "    type: hysteria2\n"},
      {"hysteria version from the stream pointer",
       R"({"protocol":"hysteria","version":"2","streamSettings":{"hysteriaSettings":{"version":2}}})",
       "    type: hysteria2\n"},
      {"first version decides", R"({"protocol":"hysteria","version":1,"settings":{"version":2}})",
       "    type: hysteria\n"},
      {"float version is no number", R"({"protocol":"hysteria","version":2.0})",
       "    type: hysteria\n"},
      {"version beyond a double is no number",
       R"({"protocol":"hysteria","version":2e400,"settings":{"version":2}})",
       "    type: hysteria2\n"},
      // Bare only when a YAML reader gives back the same string.
      {"null is quoted", R"({"protocol":"null"})", "    type: \"null\"\n"},
      {"true is quoted", R"({"protocol":"True"})", "    type: \"True\"\n"},
      {"number-like is quoted", R"({"protocol":"1.0"})", "    type: \"1.0\"\n"},
      {"hex-like is quoted", R"({"protocol":"0x1F"})", "    type: \"0x1F\"\n"},
      {"dash is quoted", R"({"protocol":"-"})", "    type: \"-\"\n"},
      {"space is quoted", R"({"protocol":"my proto"})", "    type: \"my proto\"\n"},
      {"words stay bare", R"({"protocol":"shadowsocks-2022.v_1"})",
       "    type: shadowsocks-2022.v_1\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(entry_of(c.json).starts_with(kHead + c.head)) << entry_of(c.json);
  }
}

// The lines after the four common ones.
TEST(XrayProxyEntry, FieldsChooseLinesAndFallbacks) {
  struct Case {
    const char* name;
    std::string json;
    std::string body;
  };
  const std::string vless_head = "    uuid: \"\"\n    cipher: auto\n    udp: true\n";
  const std::string hy2_head = "    password: \"\"\n";
  const Case cases[] = {
      {"security none: no tls line, still the network",
       R"({"protocol":"vless","streamSettings":{"security":"none","network":"ws"}})",
       vless_head + "    network: \"ws\"\n"},
      {"empty stream gives tcp", R"({"protocol":"vless","streamSettings":{}})",
       vless_head + "    network: \"tcp\"\n"},
      {"stream that is no object is absent", R"({"protocol":"vless","streamSettings":[]})",
       vless_head},
      {"reality without realitySettings",
       R"({"protocol":"vless","streamSettings":{"security":"reality","tlsSettings":{"serverName":"a"}}})",
       vless_head + "    tls: true\n    network: \"tcp\"\n"},
      {"tls settings only for tls",
       R"({"protocol":"vless","streamSettings":{"security":"xtls","tlsSettings":{"serverName":"a"}}})",
       vless_head + "    network: \"tcp\"\n"},
      {"ws Host must be a text",
       R"({"protocol":"vless","streamSettings":{"network":"ws","wsSettings":{"headers":{"Host":["a"]}}}})",
       vless_head + "    network: \"ws\"\n    ws-opts:\n      path: \"/\"\n"},
      {"grpc service name",
       R"({"protocol":"vless","streamSettings":{"network":"grpc","grpcSettings":{"serviceName":"s"}}})",
       vless_head + "    network: \"grpc\"\n    grpc-opts:\n      grpc-service-name: \"s\"\n"},
      {"xhttp under reality, extra not an object",
       R"({"protocol":"vless","streamSettings":{"security":"reality","network":"xhttp",
           "xhttpSettings":{"mode":"auto","extra":"{\"noSSEHeader\":true}"}}})",
       vless_head + "    tls: true\n    network: \"xhttp\"\n    xhttp-opts:\n      path: \"/\"\n"
                    "      mode: \"stream-one\"\n"},
      {"xhttp without settings", R"({"protocol":"vless","streamSettings":{"network":"xhttp"}})",
       vless_head + "    network: \"xhttp\"\n"},
      {"vless id from the first user",
       R"({"protocol":"vless","settings":{"vnext":[{"users":[{"id":"a"},{"id":"b"}]},{"users":[{"id":"c"}]}]}})",
       "    uuid: \"a\"\n    cipher: auto\n    udp: true\n"},
      {"trojan password from servers, then the value",
       R"({"protocol":"trojan","password":"c","settings":{"servers":[{"password":"b"}]}})",
       "    password: \"b\"\n    udp: true\n"},
      {"trojan reality lines", R"({"protocol":"trojan","password":"c","streamSettings":{
           "security":"reality","realitySettings":{"serverName":"s","shortId":"i"}}})",
       "    password: \"c\"\n    udp: true\n    tls: true\n    reality-opts:\n"
       "      short-id: \"i\"\n    servername: \"s\"\n"},
      {"trojan allowInsecure must be true itself", R"({"protocol":"trojan","streamSettings":{
           "security":"tls","tlsSettings":{"allowInsecure":"true"}}})",
       "    password: \"\"\n    udp: true\n    tls: true\n"},
      {"trojan skips verification only under tls", R"({"protocol":"trojan","streamSettings":{
           "security":"reality","tlsSettings":{"allowInsecure":true}}})",
       "    password: \"\"\n    udp: true\n    tls: true\n"},
      {"hysteria2 password order: settings auth",
       R"({"protocol":"hysteria2","password":"d","settings":{"auth":"a","hysteriaSettings":{"auth":"b"}}})",
       "    password: \"a\"\n"},
      {"hysteria2 password: settings pointer",
       R"({"protocol":"hysteria2","password":"d","settings":{"hysteriaSettings":{"auth":"b"}},
           "streamSettings":{"hysteriaSettings":{"auth":"c"}}})",
       "    password: \"b\"\n"},
      {"hysteria2 password: stream pointer",
       R"({"protocol":"hysteria2","password":"d","streamSettings":{"hysteriaSettings":{"auth":"c"}}})",
       "    password: \"c\"\n"},
      {"hysteria2 password: the value's", R"({"protocol":"hysteria2","password":"d"})",
       "    password: \"d\"\n"},
      {"hysteria2 obfs with the default password",
       R"({"protocol":"hysteria2","streamSettings":{"finalmask":{"udp":[{"type":"salamander"}]}}})",
       hy2_head + "    obfs: salamander\n    obfs-password: \"" + kDefaultObfs + "\"\n"},
      {"hysteria2 empty udp array",
       R"({"protocol":"hysteria2","streamSettings":{"finalmask":{"udp":[]}}})", hy2_head},
      {"hysteria2 empty obfs type",
       R"({"protocol":"hysteria2","streamSettings":{"finalmask":{"udp":[{"type":""}]}}})",
       hy2_head},
      {"hysteria2 obfs type that is no word",
       R"({"protocol":"hysteria2","streamSettings":{"finalmask":{"udp":[{"type":"null",
           "settings":{"password":"p"}}]}}})",
       hy2_head + "    obfs: \"null\"\n    obfs-password: \"p\"\n"},
      {"hysteria2 sni must be a text",
       R"({"protocol":"hysteria2","streamSettings":{"tlsSettings":{"serverName":1,"allowInsecure":false}}})",
       hy2_head},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string entry = entry_of(c.json);
    std::size_t at = 0;
    for (int line = 0; line < 4; ++line) at = entry.find('\n', at) + 1;
    EXPECT_EQ(entry.substr(at), c.body);
  }
}

}  // namespace
}  // namespace sorvanelle
