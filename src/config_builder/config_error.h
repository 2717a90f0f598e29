#pragma once
// The error of the configuration builder; its display text is what the page
// receives.

#include <string>

namespace sorvanelle {

enum class ConfigErrorKind {
  UnsupportedFormat,   // no known scheme, no usable Xray protocol
  InvalidJson,         // a raw configuration starting with "{" that is not JSON
  MalformedShareLink,  // every malformed share link, of any scheme; the page has
                       // always received it as "invalid VLESS URI: ..."
  AppDataDir,          // the application data folder cannot be resolved
  WriteConfig,         // a file of the core folder cannot be written
  SerializeConfig,     // the JSON writer failed
};

struct ConfigError {
  ConfigErrorKind kind;
  std::string detail;  // empty for UnsupportedFormat
};

std::string config_error_text(const ConfigError& error);

}  // namespace sorvanelle
