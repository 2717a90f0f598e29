#include "app/app_context.h"

#include "build_settings.h"

namespace sorvanelle::app {
namespace {

struct Directive {
  std::string_view name;
  std::vector<std::string> sources;
};

// "ipc:" and http://ipc.localhost are the shell's command channel; the page's
// command calls are blocked without them. 127.0.0.1:1420 is the page's
// development server; nothing listens there in a built program. Every other
// network service is reached through native commands, never from the page.
std::vector<Directive> policy_directives(std::string_view web_domain) {
  const std::string domain(web_domain);
  return {
      {"default-src", {"'self'"}},
      {"script-src", {"'self'"}},
      {"style-src", {"'self'", "'unsafe-inline'"}},
      {"img-src", {"'self'", "asset:", "data:", "https://" + domain, "https://*." + domain}},
      {"connect-src",
       {"'self'", "ipc:", "http://ipc.localhost", "http://127.0.0.1:1420", "ws://127.0.0.1:1420"}},
  };
}

std::string join_policy(const std::vector<Directive>& directives) {
  std::string policy;
  for (const Directive& directive : directives) {
    if (!policy.empty()) policy += "; ";
    policy += directive.name;
    for (const std::string& source : directive.sources) {
      policy += ' ';
      policy += source;
    }
  }
  return policy;
}

WindowConfig main_window() {
  WindowConfig window;
  window.label = "main";
  window.title = "SorvanelleVPN";
  window.url = "index.html";
  window.width = 480;
  window.height = 580;
  window.resizable = false;
  // Created hidden: the page or the tray's show action decides when it appears.
  window.visible = false;
  // The page draws its own title bar.
  window.decorations = false;
  return window;
}

nlohmann::ordered_json updater_settings() {
  nlohmann::ordered_json settings;
  settings["endpoints"] = nlohmann::ordered_json::array(
      {std::string("https://") + build::kUpdateHost + "/updater/latest.json"});
  settings["pubkey"] = build::kUpdatePublicKey;
  // The installer runs without any dialog once an update has verified.
  settings["windows"] = {{"installMode", "quiet"}};
  return settings;
}

}  // namespace

AppContext build_app_context() {
  AppContext context;
  context.identity = {
      .product_name = "SorvanelleVPN",
      .version = build::kVersion,
      .version_major = build::kVersionMajor,
      .version_minor = build::kVersionMinor,
      .version_patch = build::kVersionPatch,
      .identifier = build::kAppIdentifier,
      .description = "SorvanelleVPN desktop client",
  };
  context.window = main_window();
  context.content_security_policy = join_policy(policy_directives(build::kVendorWebDomain));
  context.embedded_files = {
      {"/index.html", "text/html"},
      {"/assets/index-B55g3gyK.js", "text/javascript"},
      {"/assets/index-CXOKjKt7.css", "text/css"},
  };
  context.development_url = "http://127.0.0.1:1420/";
  context.updater = updater_settings();
  context.page_permissions = build_page_permissions();
  return context;
}

std::optional<EmbeddedFile> find_embedded_file(const AppContext& context, std::string_view path) {
  for (const EmbeddedFile& file : context.embedded_files) {
    if (file.path == path) return file;
  }
  return std::nullopt;
}

}  // namespace sorvanelle::app
