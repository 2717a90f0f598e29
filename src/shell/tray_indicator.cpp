#include "shell/tray_indicator.h"

#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "shell/private_folder.h"
#include "shell/tray_images.h"

namespace sorvanelle::shell {
namespace {

constexpr const char* kItemIds[] = {"show", "toggle", "exit"};
constexpr const char* kItemKey = "sorvanelle-item-id";

// The file name in the private folder, without ".png".
const char* icon_name(app::TrayImage image) {
  switch (image) {
    case app::TrayImage::Idle:
      return "sorvanelle-idle";
    case app::TrayImage::Connected:
      return "sorvanelle-connected";
  }
  return "sorvanelle-idle";
}

std::string take_error(GError* error) {
  std::string text = error != nullptr && error->message != nullptr ? error->message : "unknown";
  if (error != nullptr) g_error_free(error);
  return text;
}

}  // namespace

struct TrayIndicator::Parts {
  std::optional<PrivateFolder> folder;
  GtkWidget* menu = nullptr;
  GtkWidget* items[3] = {nullptr, nullptr, nullptr};
  AppIndicator* indicator = nullptr;
  ItemHandler on_item;
  bool placed[2] = {false, false};

  ~Parts() {
    if (indicator != nullptr) g_object_unref(indicator);
    if (menu != nullptr) g_object_unref(menu);
  }

  static void activated(GtkMenuItem* item, gpointer data) {
    auto* parts = static_cast<Parts*>(data);
    const auto* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), kItemKey));
    if (id != nullptr && parts->on_item) parts->on_item(id);
  }

  // Decodes the image, and writes it where the indicator looks it up the
  // first time it is used in this run.
  Result<const char*, std::string> place_image(app::TrayImage image) {
    auto decoded = decode_tray_image(image);
    if (!decoded) return fail(std::move(decoded).error());
    const char* name = icon_name(image);
    bool& placed_once = placed[image == app::TrayImage::Idle ? 0 : 1];
    if (placed_once) return name;
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(decoded->pixels.data(), GDK_COLORSPACE_RGB, TRUE,
                                                 8, decoded->width, decoded->height,
                                                 decoded->width * 4, nullptr, nullptr);
    const std::string file = (folder->path() / (std::string(name) + ".png")).string();
    GError* error = nullptr;
    const bool saved = gdk_pixbuf_save(pixbuf, file.c_str(), "png", &error, nullptr);
    g_object_unref(pixbuf);
    if (!saved) return fail("cannot write the tray image: " + take_error(error));
    placed_once = true;
    return name;
  }
};

TrayIndicator::TrayIndicator() = default;
TrayIndicator::~TrayIndicator() = default;

Result<void, std::string> TrayIndicator::build(const app::TrayLabels& labels, ItemHandler on_item) {
  if (parts_) return {};  // built once; the first tray stays
  auto parts = std::make_unique<Parts>();
  parts->on_item = std::move(on_item);

  const std::string* texts[] = {&labels.show, &labels.toggle, &labels.exit};
  parts->menu = gtk_menu_new();
  g_object_ref_sink(parts->menu);
  for (int i = 0; i < 3; ++i) {
    GtkWidget* item = gtk_menu_item_new_with_label(texts[i]->c_str());
    if (item == nullptr) return fail(std::string("cannot create the tray item ") + kItemIds[i]);
    g_object_set_data(G_OBJECT(item), kItemKey, const_cast<char*>(kItemIds[i]));
    g_signal_connect(item, "activate", G_CALLBACK(Parts::activated), parts.get());
    gtk_menu_shell_append(GTK_MENU_SHELL(parts->menu), item);
    parts->items[i] = item;
  }
  gtk_widget_show_all(parts->menu);

  auto folder = PrivateFolder::create("sorvanelle-tray");
  if (!folder) return fail("cannot create the tray icon: " + folder.error());
  parts->folder.emplace(std::move(folder).value());
  auto idle = parts->place_image(app::TrayImage::Idle);
  if (!idle) {
    std::fprintf(stderr, "failed to load default tray icon: %s\n", idle.error().c_str());
    std::fflush(stderr);
    std::_Exit(101);
  }

  parts->indicator = app_indicator_new_with_path("sorvanelle-main", *idle,
                                                 APP_INDICATOR_CATEGORY_APPLICATION_STATUS,
                                                 parts->folder->path().c_str());
  if (parts->indicator == nullptr) return fail(std::string("cannot create the tray icon"));
  // The tooltip where the tray host shows one.
  app_indicator_set_title(parts->indicator, "SorvanelleVPN");
  app_indicator_set_icon_full(parts->indicator, *idle, "SorvanelleVPN");
  app_indicator_set_menu(parts->indicator, GTK_MENU(parts->menu));
  // There is no left-click signal; the middle click is the one direct action.
  app_indicator_set_secondary_activate_target(parts->indicator, parts->items[0]);
  app_indicator_set_status(parts->indicator, APP_INDICATOR_STATUS_ACTIVE);
  parts_ = std::move(parts);
  return {};
}

bool TrayIndicator::has_icon() const {
  return parts_ && parts_->indicator != nullptr;
}
bool TrayIndicator::has_items() const {
  return parts_ != nullptr;
}

Result<void, std::string> TrayIndicator::set_image(app::TrayImage image) {
  if (!has_icon()) return fail(std::string("no tray icon"));
  auto name = parts_->place_image(image);
  if (!name) return fail(std::move(name).error());
  app_indicator_set_icon_full(parts_->indicator, *name, "SorvanelleVPN");
  return {};
}

Result<void, std::string> TrayIndicator::set_label(std::string_view item_id,
                                                   std::string_view label) {
  if (!has_items()) return fail(std::string("no tray menu"));
  for (int i = 0; i < 3; ++i) {
    if (item_id != kItemIds[i]) continue;
    gtk_menu_item_set_label(GTK_MENU_ITEM(parts_->items[i]), std::string(label).c_str());
    return {};
  }
  return fail("no tray item " + std::string(item_id));
}

}  // namespace sorvanelle::shell
