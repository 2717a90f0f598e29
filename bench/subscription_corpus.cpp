#include "subscription_corpus.h"

#include <array>

namespace sorvanelle::bench {
namespace {

// splitmix64: tiny, and the same sequence everywhere.
class Sequence {
 public:
  explicit Sequence(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // 0 .. bound - 1; the bias of a plain modulo is of no concern here.
  std::size_t below(std::size_t bound) { return static_cast<std::size_t>(next() % bound); }
  bool one_in(std::size_t n) { return below(n) == 0; }

 private:
  std::uint64_t state_;
};

struct Country {
  const char* code;
  const char* flag;     // UTF-8
  const char* english;  // as country_name_en writes it
  const char* russian;
  const char* city;
};

constexpr std::array<Country, 9> kCountries = {{
    {"DE", "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA", "Germany",
     "\xD0\x93\xD0\xB5\xD1\x80\xD0\xBC\xD0\xB0\xD0\xBD\xD0\xB8\xD1\x8F", "Frankfurt"},
    {"NL", "\xF0\x9F\x87\xB3\xF0\x9F\x87\xB1", "Netherlands",
     "\xD0\x9D\xD0\xB8\xD0\xB4\xD0\xB5\xD1\x80\xD0\xBB\xD0\xB0\xD0\xBD\xD0\xB4\xD1\x8B",
     "Amsterdam"},
    {"FI", "\xF0\x9F\x87\xAB\xF0\x9F\x87\xAE", "Finland",
     "\xD0\xA4\xD0\xB8\xD0\xBD\xD0\xBB\xD1\x8F\xD0\xBD\xD0\xB4\xD0\xB8\xD1\x8F", "Helsinki"},
    {"PL", "\xF0\x9F\x87\xB5\xF0\x9F\x87\xB1", "Poland",
     "\xD0\x9F\xD0\xBE\xD0\xBB\xD1\x8C\xD1\x88\xD0\xB0", "Warsaw"},
    {"SG", "\xF0\x9F\x87\xB8\xF0\x9F\x87\xAC", "Singapore",
     "\xD0\xA1\xD0\xB8\xD0\xBD\xD0\xB3\xD0\xB0\xD0\xBF\xD1\x83\xD1\x80", "Jurong"},
    {"CH", "\xF0\x9F\x87\xA8\xF0\x9F\x87\xAD", "Switzerland",
     "\xD0\xA8\xD0\xB2\xD0\xB5\xD0\xB9\xD1\x86\xD0\xB0\xD1\x80\xD0\xB8\xD1\x8F", "Zurich"},
    {"FR", "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7", "France",
     "\xD0\xA4\xD1\x80\xD0\xB0\xD0\xBD\xD1\x86\xD0\xB8\xD1\x8F", "Paris"},
    {"SE", "\xF0\x9F\x87\xB8\xF0\x9F\x87\xAA", "Sweden",
     "\xD0\xA8\xD0\xB2\xD0\xB5\xD1\x86\xD0\xB8\xD1\x8F", "Stockholm"},
    {"US", "\xF0\x9F\x87\xBA\xF0\x9F\x87\xB8", "United States", "\xD0\xA1\xD0\xA8\xD0\x90",
     "Ashburn"},
}};

constexpr std::array<const char*, 3> kNetworks = {"192.0.2.", "198.51.100.", "203.0.113."};

const char kUrlSafe[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

std::string random_text(Sequence& seq, std::size_t length) {
  std::string out(length, 'a');
  for (char& c : out) c = kUrlSafe[seq.below(64)];
  return out;
}

std::string uuid(Sequence& seq) {
  static const char hex[] = "0123456789abcdef";
  std::string out;
  for (int i = 0; i < 32; ++i) {
    if (i == 8 || i == 12 || i == 16 || i == 20) out += '-';
    out += hex[seq.below(16)];
  }
  return out;
}

std::string address(Sequence& seq, const Country& country, std::size_t index) {
  if (seq.one_in(3)) {
    std::string host = "node" + std::to_string(index) + "." + country.code + ".sorvanelle.test";
    for (char& c : host) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return host;
  }
  return kNetworks[seq.below(kNetworks.size())] + std::to_string(1 + seq.below(254));
}

// The display name of one server, in one of the styles providers use. About
// one name in 40 repeats an earlier number, so the de-duplication has work.
std::string display_name(Sequence& seq, const Country& c, std::size_t index) {
  const std::size_t number = seq.one_in(40) ? index / 2 : index;
  const std::string n = std::to_string(number + 1);
  switch (seq.below(6)) {
    case 0:
      return std::string(c.flag) + " " + c.city + " " + n;
    case 1:
      return std::string(c.english) + " " + c.city + " " + n;
    case 2:
      return std::string(c.russian) + " " + n + " SMART";
    case 3:
      return std::string(c.code) + "-" + n + " AUTO";
    case 4:
      return std::string(c.flag) + " " + c.city + " " + n + " BS";
    default:
      return std::string(c.flag) + " | " + c.code + " " + c.city + " " + n;
  }
}

std::string percent_encoded(std::string_view text) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (const char ch : text) {
    const auto b = static_cast<unsigned char>(ch);
    const bool plain = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
                       b == '-' || b == '.' || b == '_' || b == '~';
    if (plain) {
      out += ch;
    } else {
      out += '%';
      out += hex[b >> 4];
      out += hex[b & 15];
    }
  }
  return out;
}

std::string share_link(Sequence& seq, std::size_t index) {
  const Country& c = kCountries[seq.below(kCountries.size())];
  const std::string host = address(seq, c, index);
  const std::string sni = std::string("cdn") + std::to_string(seq.below(100)) + ".sorvanelle.test";
  std::string link;
  std::string pad_key;
  const std::size_t protocol = seq.below(10);
  if (protocol < 5) {
    link = "vless://" + uuid(seq) + "@" + host + ":443?encryption=none";
    switch (seq.below(4)) {
      case 0:
        link += "&type=tcp&security=reality&flow=xtls-rprx-vision&pbk=" + random_text(seq, 43) +
                "&sid=" + random_text(seq, 8) + "&fp=chrome&sni=" + sni;
        pad_key = "spx";
        break;
      case 1:
        link += "&type=ws&security=tls&host=" + sni + "&sni=" + sni;
        pad_key = "path";
        break;
      case 2:
        link += "&type=xhttp&security=tls&mode=auto&sni=" + sni;
        pad_key = "path";
        break;
      default:
        link += "&type=grpc&security=tls&sni=" + sni + "&serviceName=" + random_text(seq, 12);
        pad_key = "authority";
        break;
    }
  } else if (protocol < 8) {
    link = "trojan://" + random_text(seq, 24) + "@" + host + ":443?security=tls&sni=" + sni +
           "&alpn=h2%2Chttp%2F1.1&fp=firefox";
    if (seq.one_in(2)) link += "&type=ws";
    pad_key = "path";
  } else {
    link = "hysteria2://" + random_text(seq, 20) + "@" + host + ":" +
           std::to_string(20000 + seq.below(20000)) + "?sni=" + sni + "&obfs=salamander";
    pad_key = "obfs-password";
  }
  const std::string fragment = "#" + percent_encoded(display_name(seq, c, index));
  // Panels add long paths, passwords and padding parameters; fill up to the
  // target length with one of those so the size stays near 500 bytes.
  const std::size_t target = 450 + seq.below(101);
  const std::size_t used = link.size() + fragment.size() + pad_key.size() + 5;
  link += "&" + pad_key + "=%2F" + random_text(seq, target > used ? target - used : 8);
  return link + fragment;
}

void append_json_string(std::string& out, std::string_view text) {
  out += '"';
  for (const char ch : text) {
    if (ch == '"' || ch == '\\') out += '\\';
    out += ch;
  }
  out += '"';
}

std::string outbound(Sequence& seq, const std::string& tag, std::size_t index) {
  const Country& c = kCountries[index % kCountries.size()];
  const std::string host = address(seq, c, index);
  std::string o = R"({"tag":)";
  append_json_string(o, tag);
  switch (seq.below(3)) {
    case 0:
      o +=
          R"(,"protocol":"trojan","settings":{"servers":[{"address":")" + host +
          R"(","port":443,"password":")" + random_text(seq, 24) +
          R"("}]},"streamSettings":{"network":"tcp","security":"tls","tlsSettings":{"serverName":"cdn.sorvanelle.test"}}})";
      break;
    case 1:
      o += R"(,"protocol":"hysteria2","settings":{"server":")" + host + R"(","port":)" +
           std::to_string(20000 + seq.below(20000)) + R"(,"auth":")" + random_text(seq, 20) +
           R"("}})";
      break;
    default:
      o +=
          R"(,"protocol":"vless","settings":{"vnext":[{"address":")" + host +
          R"(","port":443,"users":[{"id":")" + uuid(seq) +
          R"(","encryption":"none","flow":"xtls-rprx-vision"}]}]},"streamSettings":{"network":"tcp","security":"reality","realitySettings":{"serverName":"cdn.sorvanelle.test","publicKey":")" +
          random_text(seq, 43) + R"(","shortId":")" + random_text(seq, 8) +
          R"(","fingerprint":"chrome"}}})";
      break;
  }
  return o;
}

}  // namespace

std::string share_link_body(std::uint64_t seed, std::size_t count) {
  Sequence seq(seed);
  std::string body;
  body.reserve(count * 510);
  for (std::size_t i = 0; i < count; ++i) {
    body += share_link(seq, i);
    body += '\n';
  }
  return body;
}

std::string base64_body(std::string_view text) {
  static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((text.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= text.size(); i += 3) {
    const unsigned v = static_cast<unsigned char>(text[i]) << 16 |
                       static_cast<unsigned char>(text[i + 1]) << 8 |
                       static_cast<unsigned char>(text[i + 2]);
    out += alphabet[v >> 18];
    out += alphabet[(v >> 12) & 63];
    out += alphabet[(v >> 6) & 63];
    out += alphabet[v & 63];
  }
  if (const std::size_t rest = text.size() - i; rest > 0) {
    unsigned v = static_cast<unsigned char>(text[i]) << 16;
    if (rest == 2) v |= static_cast<unsigned char>(text[i + 1]) << 8;
    out += alphabet[v >> 18];
    out += alphabet[(v >> 12) & 63];
    out += rest == 2 ? alphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::string json_host_body(std::uint64_t seed, std::size_t count) {
  Sequence seq(seed);
  std::string body = "{\"version\":2,\"hosts\":[\n";
  body.reserve(count * 640);
  for (std::size_t i = 0; i < count; ++i) {
    const Country& c = kCountries[seq.below(kCountries.size())];
    body += i == 0 ? "{" : ",\n{";
    body += "\"id\":\"h" + std::to_string(i) + "\",\"name\":";
    append_json_string(body, display_name(seq, c, i));
    body += ",\"countryCode\":\"" + std::string(c.code) + "\",\"group\":\"main\",\"rawConfig\":";
    append_json_string(body, share_link(seq, i));
    body +=
        ",\"serverDescription\":\"" +
        base64_body(std::string(c.city) + ", " + std::to_string(1 + seq.below(10)) + " Gbit/s") +
        "\"}";
  }
  body += "\n]}\n";
  return body;
}

XrayCorpus xray_corpus(std::uint64_t seed, std::size_t count) {
  Sequence seq(seed);
  XrayCorpus corpus;
  std::string& config = corpus.config;
  std::string& labels = corpus.labels;
  config.reserve(count * 420);
  labels.reserve(count * 60);
  config = "{\"log\":{\"loglevel\":\"warning\"},\"outbounds\":[\n";
  labels = "[\n";
  for (std::size_t i = 0; i < count; ++i) {
    const Country& c = kCountries[i % kCountries.size()];
    const std::string n = std::to_string(i + 1);
    // "DE 17" and "DE-SMART 17" read as Германия 17 and Germany 17 (and the
    // SMART forms), which the labels below use.
    const bool smart = seq.one_in(10);
    const std::string tag = std::string(c.code) + (smart ? "-SMART " : " ") + n;
    if (i > 0) config += ",\n";
    config += outbound(seq, tag, i);
    if (i % 50 == 49) {
      config += ",\n{\"tag\":\"balancer-" + n + "\",\"type\":\"urltest\",\"outbounds\":[\"" +
                std::string(c.code) + " " + n + "\"]}";
    }
    if (i > 0) labels += ",\n";
    labels += "{\"remarks\":";
    append_json_string(labels,
                       std::string(c.flag) + " " + c.english + (smart ? " SMART " : " ") + n);
    labels += ",\"id\":\"l" + n + "\"}";
  }
  config +=
      ",\n{\"tag\":\"direct\",\"protocol\":\"freedom\"},\n{\"tag\":\"block\",\"protocol\":"
      "\"blackhole\"}\n],\"routing\":{\"domainStrategy\":\"IPIfNonMatch\"}}\n";
  labels += "\n]\n";
  return corpus;
}

std::string clash_body(std::uint64_t seed, std::size_t count) {
  Sequence seq(seed);
  std::string body = "mixed-port: 7890\nallow-lan: false\nmode: rule\nproxies:\n";
  body.reserve(count * 260);
  std::string group = "proxy-groups:\n  - name: Auto\n    type: url-test\n    proxies:\n";
  for (std::size_t i = 0; i < count; ++i) {
    const Country& c = kCountries[seq.below(kCountries.size())];
    const std::string name = display_name(seq, c, i);
    body += "  - name: \"" + name + "\"\n";
    body += "    server: " + address(seq, c, i) + "\n    port: 443\n";
    switch (seq.below(3)) {
      case 0:
        body += "    type: vless\n    uuid: " + uuid(seq) +
                "\n    network: ws\n    tls: true\n    udp: true\n    servername: "
                "cdn.sorvanelle.test\n    ws-opts:\n      path: /" +
                random_text(seq, 16) + "\n      headers:\n        Host: cdn.sorvanelle.test\n";
        break;
      case 1:
        body += "    type: trojan\n    password: " + random_text(seq, 24) +
                "\n    sni: cdn.sorvanelle.test\n    skip-cert-verify: false\n";
        break;
      default:
        body += "    type: hysteria2\n    password: " + random_text(seq, 20) +
                "\n    sni: cdn.sorvanelle.test\n    obfs: salamander\n    obfs-password: " +
                random_text(seq, 12) + "\n";
        break;
    }
    if (i < 10) group += "      - \"" + name + "\"\n";
  }
  body += group;
  body +=
      "    url: http://www.sorvanelle.test/generate_204\n    interval: 300\nrules:\n  - "
      "MATCH,Auto\n";
  return body;
}

}  // namespace sorvanelle::bench
