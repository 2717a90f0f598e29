#include "app/app_context.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "build_settings.h"

namespace sorvanelle::app {
namespace {

class AppContextTest : public ::testing::Test {
 protected:
  const AppContext context_ = build_app_context();
};

TEST_F(AppContextTest, IdentityNamesTheProductAndItsVersion) {
  const AppIdentity& identity = context_.identity;
  EXPECT_EQ(identity.product_name, "SorvanelleVPN");
  EXPECT_EQ(identity.version, "1.1.9");
  EXPECT_EQ(identity.version_major, 1);
  EXPECT_EQ(identity.version_minor, 1);
  EXPECT_EQ(identity.version_patch, 9);
  EXPECT_EQ(identity.description, "SorvanelleVPN desktop client");
  EXPECT_EQ(identity.identifier, build::kAppIdentifier);
  // It becomes a folder name: a reverse-domain name, nothing a path could split.
  EXPECT_NE(identity.identifier.find('.'), std::string::npos);
  EXPECT_EQ(identity.identifier.find_first_of("/\\: "), std::string::npos);
}

TEST_F(AppContextTest, MainWindowStartsHiddenFramelessAndFixedInSize) {
  const WindowConfig& window = context_.window;
  EXPECT_EQ(window.label, "main");
  EXPECT_EQ(window.title, context_.identity.product_name);
  EXPECT_EQ(window.url, "index.html");
  EXPECT_EQ(window.width, 480);
  EXPECT_EQ(window.height, 580);
  EXPECT_TRUE(window.create);
  EXPECT_FALSE(window.visible);
  EXPECT_FALSE(window.decorations);
  EXPECT_FALSE(window.resizable);
  // Placed by the system, with a taskbar button, and still closable and
  // minimisable from the page's own title bar.
  EXPECT_FALSE(window.center);
  EXPECT_FALSE(window.skip_taskbar);
  EXPECT_TRUE(window.closable);
  EXPECT_TRUE(window.minimizable);
  EXPECT_TRUE(window.maximizable);
  EXPECT_FALSE(window.always_on_top);
  EXPECT_FALSE(window.transparent);
  EXPECT_FALSE(window.use_https_scheme);
}

TEST_F(AppContextTest, PolicyAdmitsOnlyOwnOriginCommandChannelAndVendorImages) {
  const std::string domain = build::kVendorWebDomain;
  EXPECT_EQ(context_.content_security_policy,
            "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
            "img-src 'self' asset: data: https://" +
                domain + " https://*." + domain +
                "; connect-src 'self' ipc: http://ipc.localhost http://127.0.0.1:1420 "
                "ws://127.0.0.1:1420");
}

// The development server must be reachable under the policy, or a development
// build's page could not load its script updates.
TEST_F(AppContextTest, DevelopmentServerIsAdmittedByThePolicy) {
  EXPECT_EQ(context_.development_url, "http://127.0.0.1:1420/");
  std::string origin = context_.development_url;
  origin.pop_back();
  const std::string& policy = context_.content_security_policy;
  EXPECT_NE(policy.find(" " + origin + " "), std::string::npos);
  EXPECT_NE(policy.find(" ws://" + origin.substr(std::string_view("http://").size())),
            std::string::npos);
}

TEST_F(AppContextTest, EmbeddedFilesAreFoundByExactPath) {
  struct Row {
    std::string_view path;
    std::optional<std::string_view> content_type;
  };
  const Row rows[] = {
      {"/index.html", "text/html"},
      {"/assets/index-B55g3gyK.js", "text/javascript"},
      {"/assets/index-CXOKjKt7.css", "text/css"},
      {"", std::nullopt},
      {"/", std::nullopt},
      {"index.html", std::nullopt},
      {"/INDEX.HTML", std::nullopt},
      {"/index.html/", std::nullopt},
      {"/index.html?x=1", std::nullopt},
      {"//index.html", std::nullopt},
      {"/assets/", std::nullopt},
      {"/assets/../index.html", std::nullopt},
      {"/assets/index-b55g3gyk.js", std::nullopt},
      {"/favicon.ico", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.path));
    const auto file = find_embedded_file(context_, row.path);
    ASSERT_EQ(file.has_value(), row.content_type.has_value());
    if (file) {
      EXPECT_EQ(file->path, row.path);
      EXPECT_EQ(file->content_type, *row.content_type);
    }
  }
  EXPECT_EQ(context_.embedded_files.size(), 3u);
}

TEST_F(AppContextTest, WindowLoadsAnEmbeddedHtmlPage) {
  const auto page = find_embedded_file(context_, "/" + context_.window.url);
  ASSERT_TRUE(page.has_value());
  EXPECT_EQ(page->content_type, "text/html");
}

TEST_F(AppContextTest, UpdaterSettingsHoldExactlyEndpointKeyAndQuietInstall) {
  const nlohmann::ordered_json expected = {
      {"endpoints", {std::string("https://") + build::kUpdateHost + "/updater/latest.json"}},
      {"pubkey", build::kUpdatePublicKey},
      {"windows", {{"installMode", "quiet"}}},
  };
  EXPECT_EQ(context_.updater.dump(), expected.dump());
}

// Strict standard-alphabet base64, just enough to take the update key apart.
std::optional<std::string> decode_base64(std::string_view text) {
  constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  if (text.size() % 4 != 0) return std::nullopt;
  std::string out;
  for (std::size_t i = 0; i < text.size(); i += 4) {
    std::uint32_t group = 0;
    int padding = 0;
    for (std::size_t j = 0; j < 4; ++j) {
      const char c = text[i + j];
      std::size_t value = 0;
      if (c == '=' && i + 4 == text.size() && j >= 2) {
        ++padding;
      } else {
        if (padding > 0) return std::nullopt;
        value = kAlphabet.find(c);
        if (value == std::string_view::npos) return std::nullopt;
      }
      group = group << 6 | static_cast<std::uint32_t>(value);
    }
    out += static_cast<char>(group >> 16 & 0xff);
    if (padding < 2) out += static_cast<char>(group >> 8 & 0xff);
    if (padding < 1) out += static_cast<char>(group & 0xff);
  }
  return out;
}

// The updater refuses every update if the key does not parse, so a bad build
// setting would only show once a release is out.
TEST_F(AppContextTest, UpdateKeyIsAMinisignPublicKeyFile) {
  const std::string pubkey = context_.updater["pubkey"].get<std::string>();
  ASSERT_EQ(pubkey.size(), 152u);
  const auto file = decode_base64(pubkey);
  ASSERT_TRUE(file.has_value()) << "not base64";

  const auto first_end = file->find('\n');
  ASSERT_NE(first_end, std::string::npos);
  const std::string comment = file->substr(0, first_end);
  const std::string rest = file->substr(first_end + 1);
  ASSERT_FALSE(rest.empty());
  ASSERT_EQ(rest.back(), '\n');
  const std::string key_line = rest.substr(0, rest.size() - 1);
  ASSERT_EQ(key_line.find('\n'), std::string::npos) << "more than two lines";
  EXPECT_TRUE(comment.starts_with("untrusted comment: ")) << comment;

  const auto key = decode_base64(key_line);
  ASSERT_TRUE(key.has_value()) << "key line is not base64";
  ASSERT_EQ(key->size(), 42u);  // "Ed", 8-byte key id, 32-byte Ed25519 key
  EXPECT_EQ(key->substr(0, 2), "Ed");

  // The comment names the key id as minisign prints it: the id read as a
  // little-endian number, in hexadecimal.
  std::string key_id;
  for (int i = 9; i >= 2; --i) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned char>((*key)[i]));
    key_id += hex;
  }
  EXPECT_NE(comment.find(key_id), std::string::npos) << comment << " vs " << key_id;
}

TEST(DecodeBase64ForKeyCheck, RejectsWhatIsNotBase64) {
  EXPECT_EQ(decode_base64("RWQ="), "Ed");
  EXPECT_EQ(decode_base64("RWRh"), "Eda");
  for (std::string_view bad : {"RWQ", "RW=Q", "R===", "RWQ*", "RW\nQ"}) {
    SCOPED_TRACE(std::string(bad));
    EXPECT_FALSE(decode_base64(bad).has_value());
  }
}

TEST_F(AppContextTest, CarriesThePagePermissionsOfTheMainWindow) {
  EXPECT_EQ(context_.page_permissions.window_pattern, context_.window.label);
  EXPECT_TRUE(may_call(context_.page_permissions, "plugin:app|version", context_.window.label,
                       Origin::Local));
}

}  // namespace
}  // namespace sorvanelle::app
