// libFuzzer target over the configuration builder: any raw configuration and
// any settings texts must give an entry or an error, never a crash, and every
// document written from them must keep its structure when libyaml reads it.
//
// Input: NUL-separated fields: raw configuration, excluded app, custom
// domain, TUN stack, split-tunnelling mode.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "config_builder/core_document.h"
#include "config_builder/proxy_entry.h"
#include "yaml/core_document_structure.h"
#include "yaml/yaml_tree.h"

namespace {

std::vector<std::string> split_fields(std::string_view data, std::size_t count) {
  std::vector<std::string> fields;
  while (fields.size() + 1 < count) {
    const auto nul = data.find('\0');
    if (nul == std::string_view::npos) break;
    fields.emplace_back(data.substr(0, nul));
    data.remove_prefix(nul + 1);
  }
  fields.emplace_back(data);
  fields.resize(count);
  return fields;
}

[[noreturn]] void report(const char* what, const std::string& detail, const std::string& doc) {
  std::fprintf(stderr, "%s: %s\n--- document ---\n%s\n", what, detail.c_str(), doc.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace sorvanelle;
  const auto fields = split_fields(std::string_view(reinterpret_cast<const char*>(data), size), 5);

  auto entry = build_proxy_entry(fields[0]);
  if (!entry) {
    (void)config_error_text(entry.error());
    return 0;
  }
  const auto entry_read = test::read_yaml("proxies:\n" + *entry);
  if (!entry_read.ok) report("entry does not read back", entry_read.error, *entry);
  const auto* proxies = entry_read.root.find("proxies");
  if (proxies == nullptr || proxies->items.size() != 1 ||
      proxies->items[0].find("name") == nullptr ||
      proxies->items[0].find("name")->scalar != "selected") {
    report("entry is not one proxy named selected", "", *entry);
  }

  CoreDocumentSettings settings;
  settings.excluded_apps = std::vector<std::string>{fields[1]};
  settings.custom_direct_domains = std::vector<std::string>{fields[2]};
  settings.tun_stack = fields[3];
  settings.split_tunneling_mode = fields[4];
  for (const char* mode : {"proxy", "tun"}) {
    const std::string doc = compose_core_document(CoreDocumentInputs{
        mode, "00000000-0000-4000-8000-000000000000", *entry, fields[0], settings});
    const std::string error =
        test::core_document_structure_error(doc, std::string_view(mode) == "tun");
    if (!error.empty()) report("document structure", error, doc);
  }
  return 0;
}
