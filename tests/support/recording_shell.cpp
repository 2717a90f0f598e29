#include "support/recording_shell.h"

namespace sorvanelle::test {

Result<void, std::string> RecordingShell::build_tray(const app::TrayLabels& labels) {
  calls.push_back("tray " + labels.show + "|" + labels.toggle + "|" + labels.exit);
  if (build_tray_error) return fail(*build_tray_error);
  return {};
}

Result<void, std::string> RecordingShell::hide_window(std::string_view label) {
  calls.push_back("hide " + std::string(label));
  return {};
}

Result<void, std::string> RecordingShell::set_tray_image(app::TrayImage image) {
  calls.push_back(image == app::TrayImage::Connected ? "image connected" : "image idle");
  return {};
}

Result<void, std::string> RecordingShell::set_tray_item_label(std::string_view item_id,
                                                              std::string_view label) {
  calls.push_back("label " + std::string(item_id) + "=" + std::string(label));
  return {};
}

Result<void, std::string> RecordingShell::show_main_window() {
  calls.push_back("show");
  return {};
}

Result<void, std::string> RecordingShell::focus_main_window() {
  calls.push_back("focus");
  return {};
}

Result<void, std::string> RecordingShell::emit_to_page(std::string_view event) {
  calls.push_back("emit " + std::string(event));
  return {};
}

void RecordingShell::exit(int status) {
  calls.push_back("exit " + std::to_string(status));
}

}  // namespace sorvanelle::test
