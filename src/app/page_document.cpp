/*
 * Builds the page as one self-contained HTML document and ties the native channel to that document
 * through two random values. make_page_secrets draws them; inline_page_document puts the nonce
 * into the policy and the script tag, and the token into a meta element. The script from
 * page_init_script compares that element with its own copy of the token and sends the token along
 * with each call, where read_bound_call checks it again. One PageSecrets must therefore serve all
 * of these steps: a differing nonce blocks the page's script, and a differing token makes its
 * calls fail.
 */
#include "app/page_document.h"

#include <array>
#include <cstdint>

#include <nlohmann/json.hpp>

#include "base/json_reader.h"
#include "platform/random.h"

namespace sorvanelle::app {
namespace {

// Two digits per byte, high half first: 0xAF gives "af". The output holds only digits and the
// letters a to f, so it needs no escaping in a policy, an attribute or a script string.
std::string hex_text(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (const std::uint8_t byte : bytes) {
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0xF];
  }
  return out;
}

Result<std::string, std::string> random_text() {
  std::array<std::uint8_t, 24> bytes{};
  // On failure the error goes up before the buffer is turned into text, so unfilled bytes never
  // become a secret.
  if (auto filled = platform::fill_random(bytes); !filled) return fail(filled.error());
  // 24 bytes make 48 characters.
  return hex_text(bytes);
}

// Text inside an element of raw text ends at the first "</" + its tag name in
// any letter case; "<\/" means the same to the script and to the stylesheet.
std::string raw_text_safe(std::string_view text, std::string_view tag) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '<' && i + 1 < text.size() && text[i + 1] == '/') {
      // i + 1 is inside the text here, so i + 2 is at most its size and substr cannot throw. Near
      // the end the piece may come out shorter than the tag, which the size comparison rejects.
      const std::string_view name = text.substr(i + 2, tag.size());
      bool same = name.size() == tag.size();
      for (std::size_t k = 0; same && k < name.size(); ++k) {
        // Setting bit 0x20 lowers an ASCII letter, so `tag` has to be passed in lower case.
        // "</SCRIPT>" comes out as "<\/SCRIPT>"; the letters of the name are copied unchanged by
        // the following rounds.
        same = (name[k] | 0x20) == tag[k];
      }
      if (same) {
        out += "<\\/";
        ++i;  // the '/' is written above
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

// Text as HTML reads it back: inside an attribute's double quotes the quote
// is escaped too, in an element's content it need not be.
enum class HtmlPlace { Attribute, Element };
// Each input character is replaced once, so the "&" of an escape just written is not escaped
// again. Single quotes pass through unchanged, which keeps policy words such as 'self' readable
// but means attributes must be written with double quotes.
std::string html_text(std::string_view text, HtmlPlace place) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '"':
        out += place == HtmlPlace::Attribute ? "&quot;" : "\"";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string attribute_text(std::string_view text) {
  return html_text(text, HtmlPlace::Attribute);
}

std::string element_text(std::string_view text) {
  return html_text(text, HtmlPlace::Element);
}

// The result includes its surrounding quotes and is pure ASCII, so it can be placed in a script as
// a complete literal.
std::string js_string(std::string_view text) {
  return nlohmann::json(std::string(text))
      .dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
}

}  // namespace

// Two separate draws, so neither value can be worked out from the other. If either fails, no
// secrets are returned at all.
Result<PageSecrets, std::string> make_page_secrets() {
  auto nonce = random_text();
  if (!nonce) return fail(nonce.error());
  auto token = random_text();
  if (!token) return fail(token.error());
  return PageSecrets{std::move(*nonce), std::move(*token)};
}

// With nonce ab, "default-src 'self'; script-src 'self'; img-src data:" gets "script-src 'self'
// 'nonce-ab'" in the middle and is otherwise unchanged.
std::string policy_with_script_nonce(std::string_view policy, std::string_view nonce) {
  const std::string source = " 'nonce-" + std::string(nonce) + "'";
  std::string out(policy);
  const std::string directive = "script-src";
  std::size_t at = 0;
  while ((at = out.find(directive, at)) != std::string::npos) {
    // A match counts only at the start of the policy or after the "; " that join_policy writes
    // between directives; the same letters inside a source are passed over.
    const bool starts = at == 0 || out.compare(at - 2, 2, "; ") == 0;
    const std::size_t end = out.find(';', at);
    if (starts) {
      // The last directive has no semicolon after it, so there the source goes at the end of the
      // text.
      out.insert(end == std::string::npos ? out.size() : end, source);
      return out;
    }
    at += directive.size();
  }
  // No script-src: the nonce goes where default-src would have applied.
  return out + "; script-src 'self'" + source;
}

std::string inline_page_document(const AppContext& context, std::string_view script,
                                 std::string_view style, const PageSecrets& secrets) {
  const std::string policy =
      policy_with_script_nonce(context.content_security_policy, secrets.nonce);
  std::string html;
  html.reserve(script.size() + style.size() + 1024);
  html += "<!doctype html>\n<html lang=\"ru\">\n<head>\n";
  // The policy stands ahead of the style and the script because a policy in a meta element governs
  // only what follows it.
  html +=
      "<meta http-equiv=\"Content-Security-Policy\" content=\"" + attribute_text(policy) + "\">\n";
  html += "<meta charset=\"UTF-8\">\n";
  html += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1.0\">\n";
  html += "<meta name=\"color-scheme\" content=\"dark\">\n";
  html += "<meta name=\"sorvanelle-document\" content=\"" + attribute_text(secrets.document_token) +
          "\">\n";
  html += "<title>" + element_text(context.identity.product_name) + "</title>\n";
  // The style carries no nonce: the policy from build_app_context allows inline styles through
  // 'unsafe-inline', while script-src has no such entry.
  html += "<style>\n" + raw_text_safe(style, "style") + "\n</style>\n";
  html += "</head>\n<body>\n<div id=\"root\"></div>\n";
  html += "<script type=\"module\" nonce=\"" + attribute_text(secrets.nonce) + "\">\n" +
          raw_text_safe(script, "script") + "\n</script>\n";
  html += "</body>\n</html>\n";
  return html;
}

// The script keeps the bound function in a closure and offers
// window.webkit.messageHandlers.sorvanelle in its place, frozen and not configurable. A later
// take() that finds nothing leaves the kept function alone. The marker is looked up at each call
// rather than once, and a frame inside the page is turned away because its window is not the top
// one.
std::string page_init_script(const PageSecrets& secrets) {
  const std::string name = js_string(kBoundFunctionName);
  const std::string token = js_string(secrets.document_token);
  // The bound function is taken away at once, again when the document has
  // loaded and before a call: whenever the web view's glue defines it, the
  // page's global object keeps it only until then.
  return "(function () {\n"
         "  'use strict';\n"
         "  var name = " +
         name +
         ";\n"
         "  var token = " +
         token +
         ";\n"
         "  var call = null;\n"
         "  function take() {\n"
         "    var found = window[name];\n"
         "    if (typeof found === 'function') call = found;\n"
         "    try { delete window[name]; } catch (e) {}\n"
         "    if (name in window) { try { window[name] = undefined; } catch (e) {} }\n"
         "  }\n"
         "  take();\n"
         "  if (typeof document.addEventListener === 'function') {\n"
         "    document.addEventListener('DOMContentLoaded', take);\n"
         "  }\n"
         "  function ours() {\n"
         "    if (window.top !== window) return false;\n"
         "    var marker = document.querySelector('meta[name=\"sorvanelle-document\"]');\n"
         "    return marker !== null && marker.getAttribute('content') === token;\n"
         "  }\n"
         "  var handler = Object.freeze({\n"
         "    postMessage: function (message) {\n"
         "      if (!ours()) {\n"
         "        return Promise.reject(new Error('this document may not call the desktop "
         "program'));\n"
         "      }\n"
         "      if (call === null) take();\n"
         "      if (call === null) {\n"
         "        return Promise.reject(new Error('the desktop program is not reachable yet'));\n"
         "      }\n"
         "      return Promise.resolve(call(token, String(message))).then(\n"
         "        function (answer) { return answer; },\n"
         "        function (reason) {\n"
         "          throw reason instanceof Error ? reason : new Error(String(reason));\n"
         "        });\n"
         "    }\n"
         "  });\n"
         "  var channel = Object.freeze({ messageHandlers: Object.freeze({ sorvanelle: handler }) "
         "});\n"
         "  try {\n"
         "    Object.defineProperty(window, 'webkit', { value: channel, configurable: false });\n"
         "  } catch (e) {}\n"
         "})();\n";
}

// `request` is the argument list of the bound function as JSON, for example ["<token>",
// "<message>"]. Text that is not an array, or has another number of items, returns the BoundCall
// as it was first made.
BoundCall read_bound_call(std::string_view request, std::string_view document_token) {
  BoundCall call;
  auto parsed = parse_json(request);
  if (!parsed || parsed->kind != JsonValue::Kind::Array) return call;
  const auto& items = parsed->items;
  // The message is taken whether or not the token matches; the verdict on the sender travels
  // separately in `origin`.
  if (items.size() == 2 && items[1].kind == JsonValue::Kind::String) call.message = items[1].text;
  // An empty expected token matches nothing, so a caller without a token cannot become Local by
  // sending an empty one.
  if (items.size() == 2 && items[0].kind == JsonValue::Kind::String && !document_token.empty() &&
      items[0].text == document_token) {
    call.origin = Origin::Local;
  }
  return call;
}

}  // namespace sorvanelle::app
