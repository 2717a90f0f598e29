// Numbers read and written under a comma-decimal C locale. The desktop
// toolkit sets the C locale from the user's environment at start, and this
// program's users mostly run a Russian one, where the decimal point is ",".

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "base/json_reader.h"
#include "base/json_writer.h"
#include "config_builder/core_document.h"
#include "config_builder/proxy_entry.h"
#include "subscription/account_snapshot.h"
#include "subscription/traffic_values.h"
#include "support/test_paths.h"

namespace sorvanelle {
namespace {

// Switches the whole process to a Russian locale for one test and back to
// "C" after it. On Linux a machine without the compiled locale gets one from
// the `locales` package's sources, made with localedef into a scratch folder
// that LOCPATH then names.
class CommaLocale {
 public:
  CommaLocale() {
#ifdef _WIN32
    for (const char* name : {"Russian_Russia.1251", "ru-RU", "Russian"}) {
      if (std::setlocale(LC_ALL, name) != nullptr) break;
    }
#else
    if (std::setlocale(LC_ALL, "ru_RU.UTF-8") == nullptr) {
      const std::string target = (folder_.path() / "ru_RU.UTF-8").string();
      const std::string command = "localedef -i ru_RU -f UTF-8 '" + target + "' 2>&1";
      made_ = std::system(command.c_str()) == 0;
      ::setenv("LOCPATH", folder_.path().string().c_str(), 1);
      std::setlocale(LC_ALL, "ru_RU.UTF-8");
    }
#endif
  }
  ~CommaLocale() {
    std::setlocale(LC_ALL, "C");
#ifndef _WIN32
    ::unsetenv("LOCPATH");
#endif
  }
  CommaLocale(const CommaLocale&) = delete;
  CommaLocale& operator=(const CommaLocale&) = delete;

  bool active() const {
    return std::string(std::localeconv()->decimal_point) == ",";
  }
  std::string why_not() const {
    return made_ ? "the locale was made but did not switch"
                 : "no Russian locale here, and localedef (package locales) could not make one";
  }

 private:
  test::ScratchDir folder_{"sorvanelle-locale"};
  bool made_ = false;
};

std::optional<BsTrafficSnapshot> bs_traffic(std::map<std::string, std::string> headers,
                                            std::string body = {}) {
  const SnapshotTexts texts{"Sorvanelle", "https://support.sorvanelle.test", "/whitelist-sub/",
                            "https://wl.sorvanelle.test/", "/bs"};
  const HeaderLookup lookup = [&headers](std::string_view name) -> std::optional<std::string> {
    auto it = headers.find(std::string(name));
    if (it == headers.end()) return std::nullopt;
    return it->second;
  };
  return build_subscription_snapshot(lookup, 200, body, "https://sub.sorvanelle.test/s/abcdef",
                                     texts, nullptr, 0)
      .snapshot.bs_traffic;
}

// What the document writer makes of one host: the proxy entry of a link with
// numbers in it and the document around it.
std::string written_document() {
  const std::string raw =
      R"({"outbounds":[{"protocol":"vless","settings":{"vnext":[{"address":"h.example.test",)"
      R"("port":443,"users":[{"id":"0b6a4c2e-1f3d-4e5a-9b7c-8d9e0f1a2b3c"}]}]},)"
      R"("streamSettings":{"network":"xhttp","xhttpSettings":{"path":"/xh",)"
      R"("extra":{"xPaddingBytes":100,"ratio":0.5,"xmux":{"cMaxReuseTimes":64}}}}}]})";
  auto entry = build_proxy_entry(raw);
  if (!entry) return "no entry: " + config_error_text(entry.error());
  CoreDocumentInputs inputs;
  inputs.mode = "tun";
  inputs.secret = "secret";
  inputs.proxy_entry = *entry;
  inputs.raw_config = raw;
  return compose_core_document(inputs);
}

TEST(CommaLocale, NumbersAreReadAndWrittenWithAPoint) {
  const std::string document_in_c = written_document();

  CommaLocale locale;
  ASSERT_TRUE(locale.active()) << locale.why_not();

  const struct {
    const char* name;
    std::map<std::string, std::string> headers;
    std::string body;
    BsTrafficSnapshot traffic;
  } rows[] = {
      {"a comma fraction",
       {{"x-bs-traffic", "1,5 / 10 GB"}},
       "",
       BsTrafficSnapshot{9126805504, 1610612736, 10737418240}},
      {"a point fraction",
       {{"x-bs-traffic", "0.5 / 1 GB"}},
       "",
       BsTrafficSnapshot{536870912, 536870912, 1073741824}},
      {"split headers",
       {{"x-bs-traffic-remaining", "2 GB"}, {"x-bs-traffic-limit", "10 GB"}},
       "",
       BsTrafficSnapshot{8589934592, 2147483648, 10737418240}},
      {"a body line",
       {},
       "\xD0\x91\xD0\xA1 \xD1\x82\xD1\x80\xD0\xB0\xD1\x84\xD0\xB8\xD0\xBA: 2,25 GB / 5 GB",
       BsTrafficSnapshot{2952790016, 2415919104, 5368709120}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(bs_traffic(row.headers, row.body), row.traffic);
  }
  EXPECT_EQ(size_in_bytes("0.5 KB"), 512u);

  // JSON numbers both ways, and the document byte for byte as under "C".
  auto parsed = parse_json("[2.5]");
  ASSERT_TRUE(parsed);
  ASSERT_EQ(parsed->items.size(), 1u);
  EXPECT_EQ(parsed->items[0].floating, 2.5);
  EXPECT_EQ(to_compact_text(nlohmann::ordered_json::array({2.5, 1e-7})).value(), "[2.5,1e-07]");
  EXPECT_EQ(written_document(), document_in_c);
}

}  // namespace
}  // namespace sorvanelle
