/*
 * Turns each request into one line of text and reports success, except that building the tray can
 * be told to fail. The queries for icon, items and window are not recorded, and their flags do not
 * affect the requests.
 */
#include "support/recording_shell.h"

#include <utility>

namespace sorvanelle::test {

// `steps` is not owned and must outlive its use here. It gets the line first, because the move
// then empties `call`.
void RecordingShell::record(std::string call) {
  if (steps != nullptr) steps->add(call);
  calls.push_back(std::move(call));
}

Result<void, std::string> RecordingShell::build_tray(const app::TrayLabels& labels) {
  record("tray " + labels.show + "|" + labels.toggle + "|" + labels.exit);
  // Recorded before this check, so a failed attempt shows in `calls` too.
  if (build_tray_error) return fail(*build_tray_error);
  return {};
}

Result<void, std::string> RecordingShell::hide_window(std::string_view label) {
  record("hide " + std::string(label));
  return {};
}

Result<void, std::string> RecordingShell::set_tray_image(app::TrayImage image) {
  record(image == app::TrayImage::Connected ? "image connected" : "image idle");
  return {};
}

Result<void, std::string> RecordingShell::set_tray_item_label(std::string_view item_id,
                                                              std::string_view label) {
  record("label " + std::string(item_id) + "=" + std::string(label));
  return {};
}

Result<void, std::string> RecordingShell::show_main_window() {
  record("show");
  return {};
}

Result<void, std::string> RecordingShell::focus_main_window() {
  record("focus");
  return {};
}

Result<void, std::string> RecordingShell::emit_to_page(std::string_view event) {
  record("emit " + std::string(event));
  return {};
}

// Returns to the caller instead of ending the process, so code after the call still runs in a
// test.
void RecordingShell::exit(int status) {
  record("exit " + std::to_string(status));
}

}  // namespace sorvanelle::test
