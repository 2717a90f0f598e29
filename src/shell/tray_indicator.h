#pragma once
// The tray icon "main" on Linux: an AppIndicator (StatusNotifierItem, or an
// XEmbed icon where the desktop has only that) with the three menu items.
// AppIndicator takes its images as file names, so the embedded PNGs are
// decoded and written into a private folder of this run.
//
// AppIndicator reports no clicks on the icon itself: a click opens the menu,
// whose first item shows the window; a middle click runs the Show item
// directly where the tray host supports it.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/shell.h"
#include "base/result.h"

namespace sorvanelle::shell {

class TrayIndicator {
 public:
  // Called on the event loop's thread with the id of the picked item.
  using ItemHandler = std::function<void(std::string_view item_id)>;

  TrayIndicator();
  ~TrayIndicator();
  TrayIndicator(const TrayIndicator&) = delete;
  TrayIndicator& operator=(const TrayIndicator&) = delete;

  // Items "show", "toggle", "exit", the menu, then the icon with the idle
  // image and the tooltip. The program stops with "failed to load default
  // tray icon" when the idle image cannot be decoded.
  Result<void, std::string> build(const app::TrayLabels& labels, ItemHandler on_item);
  bool has_icon() const;
  bool has_items() const;
  // Decodes the image afresh; one that cannot be decoded is an error and
  // leaves the icon as it was.
  Result<void, std::string> set_image(app::TrayImage image);
  Result<void, std::string> set_label(std::string_view item_id, std::string_view label);

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace sorvanelle::shell
