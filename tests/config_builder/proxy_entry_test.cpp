/*
 * Checks the conversion of a host, given as a share link or a JSON configuration, into one YAML
 * proxy entry. The first half compares entries, or the part after their common first lines, with
 * literal text to pin which query keys produce which lines, in what order and with what fallbacks.
 * The second half feeds in text full of quotes, backslashes and line breaks and compares the shape
 * of the entry with that for a harmless value. There the exact escaping is left open: what counts
 * is that no value can add, remove or split a line.
 */
#include "config_builder/proxy_entry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/json_reader.h"
#include "build_settings.h"

namespace sorvanelle {
namespace {

// Taken from the build settings, so the expected text follows whatever default password the build
// carries.
const std::string kDefaultObfs = build::kHysteria2DefaultObfsPassword;

// Unwraps an entry for use inside an expression. The fatal gtest assertions need a function
// returning void, so a failed build is recorded with ADD_FAILURE and an empty string is returned,
// which makes the caller's comparison fail as well.
std::string entry_of(const std::string& raw) {
  auto entry = build_proxy_entry(raw);
  if (!entry) {
    ADD_FAILURE() << config_error_text(entry.error());
    return {};
  }
  return *entry;
}

// The lines after the four that every entry starts with.
std::string body_of(const std::string& entry) {
  std::size_t at = 0;
  // Steps past four line feeds, those of the name, type, server and port lines. If the text has
  // fewer, the position stays at npos and the body is empty.
  for (int line = 0; line < 4 && at != std::string::npos; ++line) {
    at = entry.find('\n', at);
    if (at != std::string::npos) ++at;
  }
  return at == std::string::npos ? std::string() : entry.substr(at);
}

TEST(ProxyEntry, GoldenEntryPerShareLinkVariant) {
  struct Case {
    const char* name;
    // Spaces around the link and the name after the hash must leave no trace in the entry.
    std::string link;
    // The raw strings start at the left margin because their leading spaces are part of the YAML.
    std::string entry;
  };
  // Values are percent-decoded, so p%40ss becomes p@ss. Hysteria2 and trojan use the host as sni
  // when none is given, while vless then writes no servername. An empty sid still writes a
  // short-id line, but a missing one writes none. Without a mode, xhttp gets stream-one under
  // reality and packet-up under tls. A vless link needs its question mark even with nothing after
  // it, and an IPv6 host keeps its brackets.
  const Case cases[] = {
      {"hysteria2 without obfs",
       "hysteria2://secret@hy.example.test:443?sni=edge.example.test&insecure=1",
       R"(  - name: "selected"
    type: hysteria2
    server: "hy.example.test"
    port: 443
    password: "secret"
    skip-cert-verify: true
    sni: "edge.example.test"
)"},
      {"hysteria2 with obfs and its password",
       "hysteria2://p%40ss@hy.example.test:8443?obfs=salamander&obfs-password=veil#Frankfurt",
       R"(  - name: "selected"
    type: hysteria2
    server: "hy.example.test"
    port: 8443
    password: "p@ss"
    sni: "hy.example.test"
    obfs: salamander
    obfs-password: "veil"
)"},
      {"hy2 with obfs and the default password", "hy2://pw@hy.example.test:443?obfs=1",
       R"(  - name: "selected"
    type: hysteria2
    server: "hy.example.test"
    port: 443
    password: "pw"
    sni: "hy.example.test"
    obfs: salamander
    obfs-password: ")" +
           kDefaultObfs + "\"\n"},
      {"vless reality grpc, surrounded by spaces and named",
       "  vless://uuid-1@v.example.test:443?security=reality&pbk=PBK&sid=ab12&type=grpc"
       "&serviceName=svc&sni=www.example.test&fp=chrome#Amsterdam \t",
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
    network: "grpc"
    grpc-opts:
      grpc-service-name: "svc"
    servername: "www.example.test"
    client-fingerprint: "chrome"
)"},
      {"vless reality tcp with flow",
       "vless://uuid-1@v.example.test:443?security=reality&pbk=PBK&sid=&flow=xtls-rprx-vision"
       "&sni=www.example.test&fp=firefox",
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
      short-id: ""
    network: "tcp"
    servername: "www.example.test"
    flow: "xtls-rprx-vision"
    client-fingerprint: "firefox"
)"},
      {"vless tls tcp",
       "vless://uuid-1@v.example.test:443?security=tls&type=tcp&sni=www.example.test",
       R"(  - name: "selected"
    type: vless
    server: "v.example.test"
    port: 443
    uuid: "uuid-1"
    cipher: auto
    udp: true
    tls: true
    network: "tcp"
    servername: "www.example.test"
)"},
      {"vless tls ws, Host header from sni",
       "vless://uuid-1@v.example.test:443?security=tls&type=ws&path=%2Fws%3Fed%3D2048"
       "&sni=cdn.example.test&fp=chrome",
       R"(  - name: "selected"
    type: vless
    server: "v.example.test"
    port: 443
    uuid: "uuid-1"
    cipher: auto
    udp: true
    tls: true
    network: "ws"
    ws-opts:
      path: "/ws?ed=2048"
      headers:
        Host: "cdn.example.test"
    servername: "cdn.example.test"
    client-fingerprint: "chrome"
)"},
      {"vless tls grpc with the service key",
       "vless://uuid-1@v.example.test:443?security=tls&type=grpc&service=svc2",
       R"(  - name: "selected"
    type: vless
    server: "v.example.test"
    port: 443
    uuid: "uuid-1"
    cipher: auto
    udp: true
    tls: true
    network: "grpc"
    grpc-opts:
      grpc-service-name: "svc2"
)"},
      {"vless reality xhttp with extra and xmux",
       "vless://uuid-1@v.example.test:443?security=reality&pbk=PBK&type=xhttp&path=%2Fxh"
       "&host=h.example.test&sni=www.example.test&extra=%7B%22noSSEHeader%22%3Atrue%2C"
       "%22xPaddingBytes%22%3A%22100-1000%22%2C%22scMaxBufferedPosts%22%3A30%2C"
       "%22scMaxEachPostBytes%22%3A1000000%2C%22scStreamUpServerSecs%22%3A%2220-80%22%2C"
       "%22xmux%22%3A%7B%22maxConcurrency%22%3A%2216-32%22%2C%22cMaxReuseTimes%22%3A64%2C"
       "%22hMaxReusableSecs%22%3A%221800-3000%22%7D%7D",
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
    network: "xhttp"
    xhttp-opts:
      path: "/xh"
      host: "h.example.test"
      mode: "stream-one"
      no-sse-header: true
      x-padding-bytes: "100-1000"
      sc-max-buffered-posts: 30
      sc-max-each-post-bytes: 1000000
      sc-stream-up-server-secs: "20-80"
      reuse-settings:
        max-concurrency: "16-32"
        c-max-reuse-times: 64
        h-max-reusable-secs: "1800-3000"
    servername: "www.example.test"
)"},
      {"vless tls xhttp, host from sni",
       "vless://uuid-1@v.example.test:443?security=tls&type=xhttp&sni=www.example.test",
       R"(  - name: "selected"
    type: vless
    server: "v.example.test"
    port: 443
    uuid: "uuid-1"
    cipher: auto
    udp: true
    tls: true
    network: "xhttp"
    xhttp-opts:
      path: "/"
      host: "www.example.test"
      mode: "packet-up"
    servername: "www.example.test"
)"},
      {"vless with a bare ?", "vless://uuid-1@v.example.test:443?",
       R"(  - name: "selected"
    type: vless
    server: "v.example.test"
    port: 443
    uuid: "uuid-1"
    cipher: auto
    udp: true
    tls: false
    network: "tcp"
)"},
      {"trojan with alpn to an IPv6 host",
       "trojan://pa%20ss@[2001:db8::1]:443?alpn=h2%2C%20http%2F1.1&allowInsecure=true",
       R"(  - name: "selected"
    type: trojan
    server: "[2001:db8::1]"
    port: 443
    password: "pa ss"
    udp: true
    sni: "[2001:db8::1]"
    skip-cert-verify: true
    alpn:
      - "h2"
      - "http/1.1"
)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(entry_of(c.link), c.entry);
  }
}

// The lines after the four common ones decide each case; the whole body is
// compared so that a line out of order fails too.
TEST(ProxyEntry, QueryChoosesLinesAndFallbacks) {
  struct Case {
    const char* name;
    // Most links use h.test:1, so the four lines cut off by body_of carry nothing of interest to
    // the case.
    std::string link;
    std::string body;
  };
  // The first obfs password key present wins, in the order obfs-password, obfs_password,
  // obfs-param, even if its value is empty. The same holds for insecure before allowInsecure: a 0
  // in the first is final. The alpn value is decoded once with the query and once more on its own:
  // h2%252C%252Chttp%252F1.1 becomes h2%2C%2Chttp%2F1.1, then h2,,http/1.1, which splits into
  // three items with an empty one in the middle. Transport names are case-sensitive, so WS is
  // written as the network but gets no ws-opts.
  const Case cases[] = {
      {"hy2 obfs with obfs_password", "hy2://pw@h.test:1?obfs=x&obfs_password=p2",
       "    password: \"pw\"\n    sni: \"h.test\"\n    obfs: salamander\n"
       "    obfs-password: \"p2\"\n"},
      {"obfs-password wins over the others, even empty",
       "hy2://pw@h.test:1?obfs=x&obfs-param=p3&obfs_password=p2&obfs-password=",
       "    password: \"pw\"\n    sni: \"h.test\"\n    obfs: salamander\n"
       "    obfs-password: \"\"\n"},
      {"obfs-param last", "hy2://pw@h.test:1?obfs=x&obfs-param=p3",
       "    password: \"pw\"\n    sni: \"h.test\"\n    obfs: salamander\n"
       "    obfs-password: \"p3\"\n"},
      {"empty obfs writes no obfs lines", "hy2://pw@h.test:1?obfs=&obfs-password=p",
       "    password: \"pw\"\n    sni: \"h.test\"\n"},
      {"insecure only for 1 and true", "hy2://pw@h.test:1?insecure=TRUE",
       "    password: \"pw\"\n    sni: \"h.test\"\n"},
      {"hysteria2 insecure true", "hysteria2://pw@h.test:1?insecure=true",
       "    password: \"pw\"\n    skip-cert-verify: true\n    sni: \"h.test\"\n"},
      {"later key wins", "hy2://pw@h.test:1?sni=a&sni=b", "    password: \"pw\"\n    sni: \"b\"\n"},
      {"trojan insecure decides before allowInsecure",
       "trojan://pw@h.test:1?insecure=0&allowInsecure=1",
       "    password: \"pw\"\n    udp: true\n    sni: \"h.test\"\n"},
      {"trojan alpn with an empty item, decoded twice",
       "trojan://pw@h.test:1?sni=s&alpn=h2%252C%252Chttp%252F1.1",
       "    password: \"pw\"\n    udp: true\n    sni: \"s\"\n    alpn:\n      - \"h2\"\n"
       "      - \"\"\n      - \"http/1.1\"\n"},
      {"trojan empty alpn", "trojan://pw@h.test:1?alpn=",
       "    password: \"pw\"\n    udp: true\n    sni: \"h.test\"\n    alpn:\n      - \"\"\n"},
      {"vless unknown security is no tls, unknown network no transport",
       "vless://id@h.test:1?security=xtls&type=quic&pbk=K",
       "    uuid: \"id\"\n    cipher: auto\n    udp: true\n    tls: false\n"
       "    network: \"quic\"\n"},
      {"vless reality without keys", "vless://id@h.test:1?security=reality",
       "    uuid: \"id\"\n    cipher: auto\n    udp: true\n    tls: true\n    reality-opts:\n"
       "    network: \"tcp\"\n"},
      {"ws host wins over sni, default path", "vless://id@h.test:1?type=ws&host=a.test&sni=b.test",
       "    uuid: \"id\"\n    cipher: auto\n    udp: true\n    tls: false\n    network: \"ws\"\n"
       "    ws-opts:\n      path: \"/\"\n      headers:\n        Host: \"a.test\"\n"
       "    servername: \"b.test\"\n"},
      {"ws without host or sni has no headers", "vless://id@h.test:1?type=ws&path=%2F",
       "    uuid: \"id\"\n    cipher: auto\n    udp: true\n    tls: false\n    network: \"ws\"\n"
       "    ws-opts:\n      path: \"/\"\n"},
      {"network is compared exactly", "vless://id@h.test:1?type=WS",
       "    uuid: \"id\"\n    cipher: auto\n    udp: true\n    tls: false\n    network: \"WS\"\n"},
      {"grpc serviceName wins, none is empty", "vless://id@h.test:1?type=grpc",
       "    uuid: \"id\"\n    cipher: auto\n    udp: true\n    tls: false\n    network: \"grpc\"\n"
       "    grpc-opts:\n      grpc-service-name: \"\"\n"},
      {"xhttp mode other than auto unchanged",
       "vless://id@h.test:1?security=reality&type=xhttp&mode=packet-up",
       "    uuid: \"id\"\n    cipher: auto\n    udp: true\n    tls: true\n    reality-opts:\n"
       "    network: \"xhttp\"\n    xhttp-opts:\n      path: \"/\"\n      mode: \"packet-up\"\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // If the entry could not be built, both helpers return an empty string and the comparison
    // shows it.
    EXPECT_EQ(body_of(entry_of(c.link)), c.body);
  }
}

// The xhttp "extra" object only ever adds its own lines; a bad one is left
// out and the link still connects.
TEST(ProxyEntry, XhttpExtraLines) {
  struct Case {
    const char* name;
    std::string extra;  // query value as written in the link
    std::string lines;  // after the mode line
  };
  // Padding, post bytes, server seconds, concurrency and reusable seconds take an integer or a
  // string; buffered posts and reuse times take an integer only. Integers are not range-checked,
  // so -5 and 0 pass, but 18446744073709551615 does not fit a signed 64-bit number and counts as
  // absent. A member of the wrong type drops just its own line. An xmux object writes its heading
  // even when nothing under it is usable, whereas text that is not one JSON object drops all extra
  // lines.
  const Case cases[] = {
      {"empty xmux", "{\"xmux\":{}}", "      reuse-settings:\n"},
      {"integers where text is allowed",
       "{\"xPaddingBytes\":100,\"scMaxEachPostBytes\":-5,\"scStreamUpServerSecs\":0,"
       "\"xmux\":{\"maxConcurrency\":8,\"hMaxReusableSecs\":60}}",
       "      x-padding-bytes: 100\n      sc-max-each-post-bytes: -5\n"
       "      sc-stream-up-server-secs: 0\n      reuse-settings:\n        max-concurrency: 8\n"
       "        h-max-reusable-secs: 60\n"},
      {"floats, huge numbers and other types count as absent",
       "{\"noSSEHeader\":1,\"xPaddingBytes\":1.5,\"scMaxBufferedPosts\":\"30\","
       "\"scMaxEachPostBytes\":18446744073709551615,\"scStreamUpServerSecs\":null,"
       "\"xmux\":{\"cMaxReuseTimes\":\"64\",\"maxConcurrency\":[]}}",
       "      reuse-settings:\n"},
      {"false flag", "{\"noSSEHeader\":false}", "      no-sse-header: false\n"},
      {"order is fixed, not the object's",
       "{\"xmux\":{\"hMaxReusableSecs\":1,\"cMaxReuseTimes\":2},\"scMaxBufferedPosts\":3,"
       "\"noSSEHeader\":true}",
       "      no-sse-header: true\n      sc-max-buffered-posts: 3\n      reuse-settings:\n"
       "        c-max-reuse-times: 2\n        h-max-reusable-secs: 1\n"},
      {"members beyond a double count as absent or are skipped",
       "{\"note\":1e400,\"xPaddingBytes\":-1e400,\"scMaxBufferedPosts\":3,"
       "\"xmux\":{\"cMaxReuseTimes\":1e999,\"maxConcurrency\":4}}",
       "      sc-max-buffered-posts: 3\n      reuse-settings:\n        max-concurrency: 4\n"},
      {"NUL after the object", "{\"noSSEHeader\":true}%00x", ""},
      {"xmux that is no object", "{\"xmux\":[1]}", ""},
      {"not JSON", "{noSSEHeader:true}", ""},
      {"JSON but no object", "[{\"noSSEHeader\":true}]", ""},
      {"empty", "", ""},
  };
  // The extra text is appended unencoded, apart from the %00, so a new case must not contain an
  // ampersand or a hash, which would end the value.
  const std::string head = "vless://id@h.test:1?type=xhttp&extra=";
  // The link has neither host nor sni, hence no host line, and no security, hence packet-up.
  const std::string before =
      "    uuid: \"id\"\n    cipher: auto\n    udp: true\n    tls: false\n    network: \"xhttp\"\n"
      "    xhttp-opts:\n      path: \"/\"\n      mode: \"packet-up\"\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(body_of(entry_of(head + c.extra)), before + c.lines);
  }
}

TEST(ProxyEntry, ReportsWhatCannotBeRead) {
  struct Case {
    const char* name;
    std::string raw;
    std::string text;
  };
  // Problems in hysteria2 and trojan links are reported under the VLESS wording too. The NUL case
  // passes the length 45 because a plain literal would stop at the NUL; the object before it has
  // 34 characters, so the NUL is at column 35. In the nesting case 5 characters come before the
  // brackets, so column 133 is the 128th bracket: together with the outer object 128 levels are
  // accepted and the next one is refused.
  const Case cases[] = {
      {"another scheme", "ss://YWVzOnB3@h.test:443", "unsupported protocol or format"},
      {"scheme in capitals", "VLESS://id@h.test:443?", "unsupported protocol or format"},
      {"only white space", " \t\xE3\x80\x80\n", "unsupported protocol or format"},
      {"a JSON array is no configuration", "[{\"protocol\":\"vless\"}]",
       "unsupported protocol or format"},
      {"vless without query", " vless://id@h.test:443 ", "invalid VLESS URI: missing query"},
      {"hysteria2 port out of range", "hysteria2://pw@h.test:70000",
       "invalid VLESS URI: invalid server port"},
      {"trojan without port", "trojan://pw@h.test?sni=a", "invalid VLESS URI: missing server port"},
      {"lone brace", "{", "invalid JSON config: " + parse_json("{").error().text()},
      {"JSON object that names nothing", " {} ", "unsupported protocol or format"},
      {"NUL inside the configuration",
       std::string("{\"protocol\":\"trojan\",\"server\":\"h\"}\0,\"port\":1}", 45),
       "invalid JSON config: a NUL byte is not allowed at line 1 column 35"},
      // The reader quotes only a short piece: not the password of a broken one.
      {"broken configuration with a password",
       R"({"protocol":"trojan","password":"hunter2-correct-horse-battery-staple)",
       "invalid JSON config: syntax error while parsing value - invalid string: missing closing "
       "quote; last read: '...ect-horse-battery-staple' at line 1 column 69"},
      // Nesting is bounded by the reader, so a hostile configuration is an
      // error rather than a stack overflow.
      {"deep nesting", "{\"a\":" + std::string(100000, '['),
       "invalid JSON config: recursion limit exceeded at line 1 column 133"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto entry = build_proxy_entry(c.raw);
    ASSERT_FALSE(entry);
    EXPECT_EQ(config_error_text(entry.error()), c.text);
  }
  // The lone-brace case takes its expected text from the parser itself, so this fixes at least how
  // that message starts.
  EXPECT_TRUE(config_error_text(build_proxy_entry("{").error())
                  .starts_with("invalid JSON config: syntax error"));
}

TEST(ProxyEntry, AJsonConfigurationWithANumberBeyondADoubleStillBuilds) {
  // The closing brace is missing on purpose: each use below completes the object, once with the
  // huge number and once without.
  const std::string plain = R"({"protocol":"trojan","server":"h","port":443)";
  auto with_number = build_proxy_entry(plain + R"(,"x":1e400})");
  ASSERT_TRUE(with_number) << config_error_text(with_number.error());
  // The number sits in a member the entry does not use, so the result must equal the one without
  // it.
  EXPECT_EQ(*with_number, *build_proxy_entry(plain + "}"));
}

// --- Values from outside never change the structure of the entry ---------

// What a line-oriented YAML reader sees of an entry: one "indent + key" per
// line. It fails the test when a reader would break a line where we did not
// (CR, U+0085, U+2028, U+2029) or when a double-quoted scalar does not close
// exactly at the end of its line.
std::vector<std::string> shape_of(const std::string& entry) {
  std::vector<std::string> shape;
  EXPECT_TRUE(entry.ends_with('\n'));
  for (const char* brk : {"\r", "\xC2\x85", "\xE2\x80\xA8", "\xE2\x80\xA9"}) {
    EXPECT_EQ(entry.find(brk), std::string::npos) << "raw line break in:\n" << entry;
  }
  std::size_t start = 0;
  while (start < entry.size()) {
    const std::size_t end = entry.find('\n', start);
    const std::string line = entry.substr(start, end - start);
    // A last line without a line feed ends the loop instead of wrapping round through npos + 1.
    start = end == std::string::npos ? entry.size() : end + 1;
    const std::size_t quote = line.find('"');
    if (quote == std::string::npos) {
      // A line without quotes is cut at the colon, so udp: true and udp: false have the same
      // shape. Headings such as ws-opts: have no space after the colon and are kept whole.
      shape.push_back(line.substr(0, line.find(": ")));
      continue;
    }
    std::string key = line.substr(0, quote);
    // A quoted list item has no key, so its indentation and dash stay as the shape.
    if (key.ends_with(": ")) key.resize(key.size() - 2);
    shape.push_back(key);
    bool closed_at_end = false;
    for (std::size_t i = quote + 1; i < line.size(); ++i) {
      // A backslash takes the next character with it, so an escaped quote does not end the scalar.
      // A value ending in a lone backslash would swallow the closing quote here and be reported as
      // unclosed.
      if (line[i] == '\\') {
        ++i;
      } else if (line[i] == '"') {
        // Text after the closing quote would mean that the value had broken out of its scalar.
        closed_at_end = i + 1 == line.size();
        break;
      }
    }
    EXPECT_TRUE(closed_at_end) << "scalar not closed at its line's end: " << line;
  }
  return shape;
}

std::string replace_all(std::string text, std::string_view marker, const std::string& value) {
  // The search resumes behind the inserted value, so a value that contains the marker is not
  // expanded again. The marker must not be empty, or the loop would never end.
  for (std::size_t at = text.find(marker); at != std::string::npos;
       at = text.find(marker, at + value.size())) {
    text.replace(at, marker.size(), value);
  }
  return text;
}

// Encodes every byte, letters included, so that no character of a value can act as a separator in
// the link.
std::string percent_encoded(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // The unsigned type matters: with a signed char, bytes such as 0xE2 would be negative and index
  // outside the digit table.
  for (unsigned char c : text) {
    out += '%';
    out += kHex[c >> 4];
    out += kHex[c & 0xF];
  }
  return out;
}

std::string json_escaped(std::string_view text) {
  std::string out;
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      out += "\\u00";
      out += "0123456789abcdef"[c >> 4];
      out += "0123456789abcdef"[c & 0xF];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// A value that would change the entry if it were written without escaping; the name appears in the
// failure trace.
struct Hostile {
  const char* name;
  std::string text;
};

// The first text tries to close its scalar and start a second proxy in the list. The others bring
// in characters that YAML readers may take as a line break, a backslash that would escape the
// closing quote, and characters that may not stand raw. Keep new texts free of commas and percent
// signs: the alpn list is split at commas and decoded a second time, which would change its shape
// for a legitimate reason.
const Hostile kHostile[] = {
    {"quote and line feed", "\"\n  - name: \"evil\"\n    type: direct"},
    {"carriage return", "a\rb"},
    {"line separator U+2028", "a\xE2\x80\xA8  - name: evil"},
    {"paragraph separator U+2029", "\xE2\x80\xA9"},
    {"next line U+0085", "\xC2\x85    udp: false"},
    {"backslash at the end", "a\\"},
    {"byte-order mark and DEL", "\xEF\xBB\xBF\x7F"},
};

TEST(ProxyEntry, LinkValuesStayInsideTheirScalars) {
  // "@@" marks every place a value from the query or the password goes.
  const std::string templates[] = {
      "vless://id@h.test:443?security=reality&pbk=@@&sid=@@&type=ws&path=@@&host=@@&sni=@@"
      "&flow=@@&fp=@@",
      "vless://id@h.test:443?security=tls&type=grpc&serviceName=@@&sni=@@",
      "vless://id@h.test:443?type=xhttp&path=@@&host=@@&mode=@@",
      "hysteria2://@@@h.test:443?sni=@@&obfs=1&obfs-password=@@",
      "hy2://pw@h.test:443?obfs=1",  // the default password, for the line count only
      "trojan://@@@h.test:443?sni=@@&alpn=@@",
  };
  for (const auto& link : templates) {
    // The harmless value gives the reference shape. Comparing with it, rather than with fixed
    // text, keeps this test independent of which lines a template produces.
    const auto clean = shape_of(entry_of(replace_all(link, "@@", "x")));
    for (const auto& hostile : kHostile) {
      SCOPED_TRACE(link + " with " + hostile.name);
      const std::string raw = replace_all(link, "@@", percent_encoded(hostile.text));
      EXPECT_EQ(shape_of(entry_of(raw)), clean);
    }
  }
}

TEST(ProxyEntry, UndecodedLinkPartsStayInsideTheirScalars) {
  // The vless id and the host are used as written, so raw bytes reach them.
  for (const auto& hostile : kHostile) {
    SCOPED_TRACE(hostile.name);
    // The substitution applies to text that goes into the link unencoded; at signs, question marks
    // and slashes would also move the link's boundaries, and the current texts have none.
    const std::string text = replace_all(hostile.text, ":", "=");  // keep the port intact
    EXPECT_EQ(shape_of(entry_of("vless://" + text + "@h.test:443?")),
              shape_of(entry_of("vless://x@h.test:443?")));
    // For trojan the host also serves as the sni, so the same bytes have to be escaped in two
    // lines.
    EXPECT_EQ(shape_of(entry_of("trojan://pw@" + text + ":443")),
              shape_of(entry_of("trojan://pw@x:443")));
  }
}

TEST(ProxyEntry, JsonValuesStayInsideTheirScalars) {
  // Templates leave out parts such as the address or port, and the entry must still build, since
  // entry_of reports a failure otherwise. They cover reality, tls, ws, grpc, xhttp with its extra
  // object, trojan and the hysteria2 mask; the last puts the value into the protocol name itself.
  const std::string templates[] = {
      R"({"protocol":"vless","settings":{"vnext":[{"address":"@@","port":443,"users":[{"id":"@@"}]}]},)"
      R"("streamSettings":{"security":"reality","realitySettings":{"publicKey":"@@","shortId":"@@",)"
      R"("fingerprint":"@@","serverName":"@@"},"network":"ws","wsSettings":{"path":"@@",)"
      R"("headers":{"Host":"@@"}}}})",
      R"({"protocol":"vless","streamSettings":{"security":"tls","tlsSettings":{"serverName":"@@",)"
      R"("fingerprint":"@@"},"network":"grpc","grpcSettings":{"serviceName":"@@"}}})",
      R"({"protocol":"vless","streamSettings":{"network":"xhttp","xhttpSettings":{"path":"@@",)"
      R"("host":"@@","mode":"@@","extra":{"xPaddingBytes":"@@","scMaxEachPostBytes":"@@",)"
      R"("scStreamUpServerSecs":"@@","xmux":{"maxConcurrency":"@@","hMaxReusableSecs":"@@"}}}}})",
      R"({"protocol":"trojan","server":"@@","settings":{"password":"@@"},"streamSettings":)"
      R"({"security":"tls","tlsSettings":{"serverName":"@@","fingerprint":"@@"}}})",
      R"({"protocol":"hysteria2","settings":{"auth":"@@"},"streamSettings":{"tlsSettings":)"
      R"({"serverName":"@@"},"finalmask":{"udp":[{"type":"@@","settings":{"password":"@@"}}]}}})",
      R"({"protocol":"@@","server":"@@"})",
  };
  for (const auto& config : templates) {
    const auto clean = shape_of(entry_of(replace_all(config, "@@", "x")));
    for (const auto& hostile : kHostile) {
      SCOPED_TRACE(config + " with " + hostile.name);
      // Escaping for JSON comes first, so the reader accepts the configuration and the hostile
      // bytes reach the code that writes the entry.
      EXPECT_EQ(shape_of(entry_of(replace_all(config, "@@", json_escaped(hostile.text)))), clean);
    }
  }
}

}  // namespace
}  // namespace sorvanelle
