// Test builds only (see test_hooks.h); CMake leaves this file out of release
// builds, and the assertion below keeps it out.
#include "shell/test_hooks.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
// Xlib's macros would rename our own identifiers.
#undef Bool
#undef None
#undef Status

#include <charconv>
#include <fstream>
#include <set>
#include <sstream>

#include "base/json_record.h"
#include "base/json_writer.h"
#include "base/port_text.h"
#include "build_settings.h"
#include "platform/http_client.h"
#include "app_handle/app.h"
#include "shell/automation.h"

static_assert(sorvanelle::build::kTestBuild, "the shell's test hooks are for test builds only");

namespace sorvanelle::shell::test_hooks {
namespace {

// The stand-ins listen on loopback only: "127.0.0.1:<port>", port 1 to 65535.
std::optional<std::uint16_t> loopback_port_of(std::string_view target) {
  constexpr std::string_view kLoopback = "127.0.0.1:";
  if (!target.starts_with(kLoopback)) return std::nullopt;
  const auto port = parse_port_text(target.substr(kLoopback.size()));
  if (!port || *port == 0) return std::nullopt;
  return port;
}

using Json = nlohmann::ordered_json;

GtkWindow* gtk_window_of(NativeWindow* window) {
  return reinterpret_cast<GtkWindow*>(window);
}

Json window_record(GtkWindow* window) {
  Json record;
  record["visible"] = gtk_widget_get_visible(GTK_WIDGET(window)) != FALSE;
  record["mapped"] = gtk_widget_get_mapped(GTK_WIDGET(window)) != FALSE;
  record["decorated"] = gtk_window_get_decorated(window) != FALSE;
  const char* title = gtk_window_get_title(window);
  record["title"] = title != nullptr ? title : "";
  int width = 0;
  int height = 0;
  gtk_window_get_size(window, &width, &height);
  record["width"] = width;
  record["height"] = height;
  GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window));
  record["xid"] = surface != nullptr && GDK_IS_X11_WINDOW(surface)
                      ? static_cast<std::uint64_t>(gdk_x11_window_get_xid(surface))
                      : 0;
  return record;
}

// The picture of the window as the X server has it, saved beside the report.
Result<Json, std::string> screenshot(const Options& options, GtkWindow* window,
                                     const JsonValue& args) {
  const JsonValue* name = args.find("file");
  if (name == nullptr || name->kind != JsonValue::Kind::String || name->text.empty() ||
      name->text.find('/') != std::string::npos || name->text.starts_with(".")) {
    return fail(std::string("`file` must be a plain file name"));
  }
  if (!options.report) return fail(std::string("no report folder"));
  GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window));
  if (surface == nullptr || !gtk_widget_get_mapped(GTK_WIDGET(window))) {
    return fail(std::string("the window is not on screen"));
  }
  const int width = gdk_window_get_width(surface);
  const int height = gdk_window_get_height(surface);
  GdkPixbuf* picture = gdk_pixbuf_get_from_window(surface, 0, 0, width, height);
  if (picture == nullptr) return fail(std::string("cannot read the window's pixels"));

  // Distinct colours over a coarse grid: a blank or single-colour window
  // shows one or two.
  std::set<std::uint32_t> colours;
  const guchar* pixels = gdk_pixbuf_read_pixels(picture);
  const int stride = gdk_pixbuf_get_rowstride(picture);
  const int channels = gdk_pixbuf_get_n_channels(picture);
  for (int y = 0; y < gdk_pixbuf_get_height(picture); y += 4) {
    for (int x = 0; x < gdk_pixbuf_get_width(picture); x += 4) {
      const guchar* p = pixels + static_cast<std::ptrdiff_t>(y) * stride + x * channels;
      colours.insert((std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2]);
    }
  }
  const std::string file = (options.report->parent_path() / name->text).string();
  GError* error = nullptr;
  const bool saved = gdk_pixbuf_save(picture, file.c_str(), "png", &error, nullptr);
  Json record = {{"file", file},
                 {"width", gdk_pixbuf_get_width(picture)},
                 {"height", gdk_pixbuf_get_height(picture)},
                 {"colours", colours.size()}};
  g_object_unref(picture);
  if (!saved) {
    std::string why = error != nullptr ? error->message : "unknown";
    if (error != nullptr) g_error_free(error);
    return fail("cannot save the screenshot: " + why);
  }
  return record;
}

// The port of a loopback flag's value, or why the flag is refused.
Result<std::uint16_t, std::string> loopback_port(std::string_view flag, std::string_view target) {
  const auto port = loopback_port_of(target);
  if (!port) return fail(std::string(flag) + " takes 127.0.0.1:<port>, not " + std::string(target));
  return *port;
}

Result<std::string, std::string> read_test_ca(const std::filesystem::path& file_name) {
  std::ifstream file(file_name, std::ios::binary);
  std::ostringstream pem;
  pem << file.rdbuf();
  if (!file || pem.str().empty()) return fail("cannot read the test CA " + file_name.string());
  return pem.str();
}

}  // namespace

std::optional<Options> read_options(const std::vector<std::optional<std::string>>& arguments) {
  Options options;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    if (arguments[i] && *arguments[i] == "--automation") options.automation = true;
  }
  for (std::size_t i = 1; i + 1 < arguments.size(); ++i) {
    if (!arguments[i] || !arguments[i + 1]) continue;
    if (*arguments[i] == "--test-report") options.report = *arguments[i + 1];
    if (*arguments[i] == "--test-page") options.page_dir = *arguments[i + 1];
    if (*arguments[i] == "--test-update-connect") options.update_connect = *arguments[i + 1];
    if (*arguments[i] == "--test-update-trust") options.update_trust = *arguments[i + 1];
    if (*arguments[i] == "--test-vendor-connect") options.vendor_connect = *arguments[i + 1];
    if (*arguments[i] == "--test-vendor-trust") options.vendor_trust = *arguments[i + 1];
    if (*arguments[i] == "--test-ip-service") options.ip_service = *arguments[i + 1];
  }
  if (!options.report && !options.page_dir && !options.automation && !options.vendor_connect &&
      !options.vendor_trust && !options.update_connect && !options.update_trust &&
      !options.ip_service) {
    return std::nullopt;
  }
  return options;
}

PageSource page_source(const Options& options) {
  const std::filesystem::path folder = options.page_dir.value_or("");
  // Only the context's table reaches here (serve_page_file checks first), so
  // the path is one of the page's own names.
  return [folder](std::string_view path) -> Result<std::string, std::string> {
    std::ifstream file(folder / std::filesystem::path(path).relative_path(), std::ios::binary);
    if (!file) return fail(std::string("no such file in the test page"));
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
  };
}

Result<void, std::string> route_subscription_client(const Options& options, App& app) {
  if (!options.vendor_connect && !options.vendor_trust) return {};
  if (!options.vendor_connect || !options.vendor_trust) {
    return fail(std::string("--test-vendor-connect and --test-vendor-trust go together"));
  }
  auto port = loopback_port("--test-vendor-connect", *options.vendor_connect);
  if (!port) return fail(std::move(port).error());
  auto pem = read_test_ca(*options.vendor_trust);
  if (!pem) return fail(std::move(pem).error());
  app.adjust_vendor_client = [pem = std::move(*pem),
                              port = *port](platform::HttpClientOptions& client) {
    client.proxy = platform::ProxyPolicy::None;
    client.test_connect_to = platform::ConnectTarget{"127.0.0.1", port};
    client.test_trusted_pem = pem;
  };
  return {};
}

Result<void, std::string> route_ip_service(const Options& options, App& app) {
  if (!options.ip_service) return {};
  auto port = loopback_port("--test-ip-service", *options.ip_service);
  if (!port) return fail(std::move(port).error());
  app.external_ip_service = {false, "127.0.0.1", *port};
  return {};
}

void allow_automation(const Options& options, NativeWebContext* context, NativeWebView* view,
                      const app::AppIdentity& identity, std::function<void()> close_window) {
  if (!options.automation) return;
  automation::allow(
      {context, view, identity.product_name, identity.version, std::move(close_window)});
}

Result<void, std::string> route_update_client(const Options& options,
                                              platform::HttpClientOptions& client) {
  if (!options.update_connect && !options.update_trust) return {};
  if (!options.update_connect || !options.update_trust) {
    return fail(std::string("--test-update-connect and --test-update-trust go together"));
  }
  auto port = loopback_port("--test-update-connect", *options.update_connect);
  if (!port) return fail(std::move(port).error());
  auto pem = read_test_ca(*options.update_trust);
  if (!pem) return fail(std::move(pem).error());
  client.proxy = platform::ProxyPolicy::None;
  client.test_connect_to = platform::ConnectTarget{"127.0.0.1", *port};
  client.test_trusted_pem = std::move(*pem);
  return {};
}

void report(const Options& options, const nlohmann::ordered_json& record) {
  if (!options.report) return;
  auto line = to_compact_text(record);
  if (!line) return;
  std::ofstream file(*options.report, std::ios::app | std::ios::binary);
  file << *line << '\n';
}

bool is_test_call(std::string_view command) {
  return command.starts_with("test:");
}

Result<nlohmann::ordered_json, std::string> run_test_call(const Options& options,
                                                          const Targets& targets,
                                                          std::string_view command,
                                                          const JsonValue& args) {
  GtkWindow* window = gtk_window_of(targets.window);
  if (command == "test:report") {
    report(options, {{"event", "page"}, {"data", json_detail::to_ordered_json(args)}});
    return Json(nullptr);
  }
  if (command == "test:tray-item") {
    const JsonValue* id = args.find("id");
    if (id == nullptr || id->kind != JsonValue::Kind::String) {
      return fail(std::string("`id` must be a text"));
    }
    if (targets.pick_tray_item) targets.pick_tray_item(id->text);
    return Json(nullptr);
  }
  if (window == nullptr) return fail(std::string("no window"));
  if (command == "test:window") return window_record(window);
  if (command == "test:screenshot") return screenshot(options, window, args);
  return fail("Command " + std::string(command) + " not found");
}

}  // namespace sorvanelle::shell::test_hooks
