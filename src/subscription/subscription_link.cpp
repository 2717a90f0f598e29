#include "subscription/subscription_link.h"

#include <array>
#include <vector>

#include "base/ascii_case.h"
#include "base/port_text.h"

namespace sorvanelle {
namespace {

int hex_value(char c) {
  if (is_ascii_digit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string percent_decode(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = hex_value(text[i + 1]);
      const int low = hex_value(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

bool is_special(std::string_view scheme) {
  constexpr std::array<std::string_view, 5> kSpecial = {"http", "https", "ws", "wss", "ftp"};
  for (std::string_view s : kSpecial) {
    if (scheme == s) return true;
  }
  return false;
}

// Characters a browser refuses in a host name once it is decoded.
bool forbidden_in_host(unsigned char c) {
  if (c <= 0x20 || c == 0x7F) return true;
  constexpr std::string_view kForbidden = "#%/:<>?@[\\]^|";
  return kForbidden.find(static_cast<char>(c)) != std::string_view::npos;
}

void percent_encode_into(std::string& out, unsigned char c) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out.push_back('%');
  out.push_back(kHex[c >> 4]);
  out.push_back(kHex[c & 0xF]);
}

bool single_dot(std::string_view s) {
  return s == "." || s == "%2e" || s == "%2E";
}

bool double_dot(std::string_view s) {
  if (s.size() < 2 || s.size() > 6) return false;
  std::string folded;
  for (char c : s) folded.push_back(ascii_to_lower(c));
  return folded == ".." || folded == ".%2e" || folded == "%2e." || folded == "%2e%2e";
}

std::string encode_path(std::string_view path) {
  std::vector<std::string> segments;
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = path.find('/', start);
    const std::string_view segment = path.substr(
        start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    const bool last = slash == std::string_view::npos;
    if (double_dot(segment)) {
      if (!segments.empty()) segments.pop_back();
      if (last) segments.emplace_back();
    } else if (single_dot(segment)) {
      if (last) segments.emplace_back();
    } else {
      std::string encoded;
      for (unsigned char c : segment) {
        constexpr std::string_view kEncoded = "\"<>`{}";
        if (c <= 0x20 || c >= 0x7F || kEncoded.find(static_cast<char>(c)) != std::string::npos) {
          percent_encode_into(encoded, c);
        } else {
          encoded.push_back(static_cast<char>(c));
        }
      }
      segments.push_back(std::move(encoded));
    }
    if (last) break;
    start = slash + 1;
  }
  std::string out;
  for (const std::string& segment : segments) {
    out.push_back('/');
    out += segment;
  }
  return out.empty() ? "/" : out;
}

std::string encode_query(std::string_view query) {
  std::string out;
  for (unsigned char c : query) {
    constexpr std::string_view kEncoded = "\"#<>'";
    if (c <= 0x20 || c >= 0x7F || kEncoded.find(static_cast<char>(c)) != std::string::npos) {
      percent_encode_into(out, c);
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

}  // namespace

std::optional<ParsedLink> parse_link(std::string_view raw) {
  std::string text;
  for (char c : raw) {
    if (c != '\t' && c != '\n' && c != '\r') text.push_back(c);
  }
  std::string_view view = text;
  while (!view.empty() && static_cast<unsigned char>(view.front()) <= 0x20) view.remove_prefix(1);
  while (!view.empty() && static_cast<unsigned char>(view.back()) <= 0x20) view.remove_suffix(1);

  const std::size_t colon = view.find(':');
  if (colon == std::string_view::npos || colon == 0 || !is_ascii_alpha(view[0]))
    return std::nullopt;
  ParsedLink link;
  for (char c : view.substr(0, colon)) {
    if (!is_ascii_alpha(c) && !is_ascii_digit(c) && c != '+' && c != '-' && c != '.')
      return std::nullopt;
    link.scheme.push_back(ascii_to_lower(c));
  }
  view.remove_prefix(colon + 1);
  // Other schemes have no host a subscription could be fetched from; the
  // caller refuses them by their scheme.
  if (!is_special(link.scheme)) return link;

  while (!view.empty() && (view.front() == '/' || view.front() == '\\')) view.remove_prefix(1);
  const std::size_t authority_end = view.find_first_of("/\\?#");
  std::string_view authority = view.substr(0, authority_end);
  std::string_view rest =
      authority_end == std::string_view::npos ? std::string_view{} : view.substr(authority_end);

  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
    authority.remove_prefix(at + 1);
  }
  std::string_view host_text = authority;
  std::string_view port_text;
  bool has_port = false;
  if (!authority.empty() && authority.front() == '[') {
    const std::size_t close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    host_text = authority.substr(0, close + 1);
    const std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return std::nullopt;
      has_port = true;
      port_text = after.substr(1);
    }
  } else if (const std::size_t port_colon = authority.find(':');
             port_colon != std::string_view::npos) {
    host_text = authority.substr(0, port_colon);
    has_port = true;
    port_text = authority.substr(port_colon + 1);
  }
  if (host_text.empty()) return std::nullopt;

  if (has_port && !port_text.empty()) {
    const auto port = parse_port_text(port_text);
    if (!port) return std::nullopt;
    link.port = *port;
  }

  if (host_text.front() == '[') {
    for (char c : host_text) link.host.push_back(ascii_to_lower(c));
  } else {
    for (char c : percent_decode(host_text)) {
      if (forbidden_in_host(static_cast<unsigned char>(c))) return std::nullopt;
      link.host.push_back(ascii_to_lower(c));
    }
  }

  const std::size_t fragment = rest.find('#');
  if (fragment != std::string_view::npos) rest = rest.substr(0, fragment);
  const std::size_t question = rest.find('?');
  std::string path(rest.substr(0, question));
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  if (!path.empty()) path.erase(0, 1);  // the "/" that ended the authority
  link.path_and_query = encode_path(path);
  if (question != std::string_view::npos) {
    link.path_and_query += '?';
    link.path_and_query += encode_query(rest.substr(question + 1));
  }
  return link;
}

std::uint16_t effective_port(const ParsedLink& link) {
  if (link.port) return *link.port;
  if (link.scheme == "https" || link.scheme == "wss") return 443;
  if (link.scheme == "ftp") return 21;
  return 80;
}

}  // namespace sorvanelle
