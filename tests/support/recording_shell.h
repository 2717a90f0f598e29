#pragma once
// A desktop shell that records what it is asked to do, for the start-up,
// window and tray logic.

#include <optional>
#include <string>
#include <vector>

#include "app/shell.h"
#include "support/step_log.h"

namespace sorvanelle::test {

class RecordingShell final : public app::Shell {
 public:
  Result<void, std::string> build_tray(const app::TrayLabels& labels) override;
  bool has_tray_icon() override { return tray_icon; }
  Result<void, std::string> set_tray_image(app::TrayImage image) override;
  bool has_tray_items() override { return tray_items; }
  Result<void, std::string> set_tray_item_label(std::string_view item_id,
                                                std::string_view label) override;
  bool has_main_window() override { return main_window; }
  Result<void, std::string> show_main_window() override;
  Result<void, std::string> focus_main_window() override;
  Result<void, std::string> hide_window(std::string_view label) override;
  Result<void, std::string> emit_to_page(std::string_view event) override;
  void exit(int status) override;

  std::optional<std::string> build_tray_error;
  bool tray_icon = true;
  bool tray_items = true;
  bool main_window = true;
  // Every request in order, e.g. "tray Show App|Connect|Exit", "image
  // connected", "label toggle=Connect", "show", "focus", "hide main",
  // "emit tray-connect-toggle", "exit 0".
  std::vector<std::string> calls;
  // When set, every request goes here too, beside the other fakes' steps.
  StepLog* steps = nullptr;

 private:
  void record(std::string call);
};

}  // namespace sorvanelle::test
