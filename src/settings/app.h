#pragma once
// The application handle that commands receive: where the application's data
// lives and the services the commands act through. The program builds one
// from the real platform; tests build one over a scratch folder and fakes.

#include <filesystem>
#include <functional>
#include <mutex>
#include <string>

#include "base/result.h"
#include "settings/settings_effects.h"

namespace sorvanelle {

struct App {
  // The per-user roaming application-data folder (not yet joined with the
  // application identifier), or the resolver's error text.
  std::function<Result<std::filesystem::path, std::string>()> roaming_app_data_dir;
  SettingsEffects* settings_effects = nullptr;
  // Serialises writers of settings.json within this process.
  std::mutex settings_write_lock;
};

}  // namespace sorvanelle
