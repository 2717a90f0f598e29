#pragma once
// Lines of the core's proxy entry. The entry is composed as text and never
// parsed back, so every value from a link or a configuration goes through a
// quoting helper here; nothing else may append outside text to an entry.
//
// Indentation: 2 for the item that opens the proxy, 4 for its keys, 6 and 8
// for nested keys. Every line ends with a line feed.

#include <cstdint>
#include <string>
#include <string_view>

namespace sorvanelle {

// `text` as one line, `indent` spaces in. `text` must be fixed or already
// YAML (a bare number, a quoted scalar).
void append_entry_line(std::string& entry, int indent, std::string_view text);

// `key: "value"`, the value as an escaped double-quoted scalar.
void append_quoted_line(std::string& entry, int indent, std::string_view key,
                        std::string_view value);

// `- "value"`, one item of a sequence.
void append_quoted_item(std::string& entry, int indent, std::string_view value);

// The four lines every entry starts with. `type_yaml` is already YAML (a
// bare word or a quoted scalar); the latency checks read `server:` and
// `port:` back, so their form never changes: a quoted host, a bare number.
void append_entry_head(std::string& entry, std::string_view type_yaml, std::string_view server,
                       std::uint64_t port);

}  // namespace sorvanelle
