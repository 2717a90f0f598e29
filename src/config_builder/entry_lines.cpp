#include "config_builder/entry_lines.h"

#include "config_builder/yaml_text.h"

namespace sorvanelle {

void append_entry_line(std::string& entry, int indent, std::string_view text) {
  entry.append(static_cast<std::size_t>(indent), ' ');
  entry += text;
  entry += '\n';
}

void append_quoted_line(std::string& entry, int indent, std::string_view key,
                        std::string_view value) {
  entry.append(static_cast<std::size_t>(indent), ' ');
  entry += key;
  entry += ": ";
  entry += yaml_double_quoted(value);
  entry += '\n';
}

void append_quoted_item(std::string& entry, int indent, std::string_view value) {
  entry.append(static_cast<std::size_t>(indent), ' ');
  entry += "- ";
  entry += yaml_double_quoted(value);
  entry += '\n';
}

void append_entry_head(std::string& entry, std::string_view type_yaml, std::string_view server,
                       std::uint64_t port) {
  append_entry_line(entry, 2, "- name: \"selected\"");
  append_entry_line(entry, 4, "type: " + std::string(type_yaml));
  append_quoted_line(entry, 4, "server", server);
  append_entry_line(entry, 4, "port: " + std::to_string(port));
}

}  // namespace sorvanelle
