#pragma once
// What the application asks of the desktop shell (window, tray, events, exit).
// The GTK/WebKit shell implements it in the desktop program; tests use a
// recording fake, so the start-up, window and tray logic runs headless.

#include <string>
#include <string_view>

#include "base/result.h"

namespace sorvanelle::app {

enum class TrayImage { Idle, Connected };

struct TrayLabels {
  std::string show;
  std::string toggle;
  std::string exit;
};

class Shell {
 public:
  virtual ~Shell() = default;

  // Builds the tray once: the items "show", "toggle" and "exit" with these
  // labels, the menu, and the icon "main" with the idle image and the tooltip
  // "SorvanelleVPN". An item, the menu or the icon that cannot be made is the
  // error.
  virtual Result<void, std::string> build_tray(const TrayLabels& labels) = 0;
  // The tray icon "main", once built.
  virtual bool has_tray_icon() = 0;
  virtual Result<void, std::string> set_tray_image(TrayImage image) = 0;
  // Whether the menu items are registered (the tray was built).
  virtual bool has_tray_items() = 0;
  virtual Result<void, std::string> set_tray_item_label(std::string_view item_id,
                                                        std::string_view label) = 0;

  // The window "main": false when it does not exist.
  virtual bool has_main_window() = 0;
  virtual Result<void, std::string> show_main_window() = 0;
  virtual Result<void, std::string> focus_main_window() = 0;
  virtual Result<void, std::string> hide_window(std::string_view label) = 0;

  // Sends an event with a null payload to every listener of the page.
  virtual Result<void, std::string> emit_to_page(std::string_view event) = 0;
  // Ends the event loop; the process then exits with `status`.
  virtual void exit(int status) = 0;
};

}  // namespace sorvanelle::app
