#include "config_builder/config_error.h"

namespace sorvanelle {

std::string config_error_text(const ConfigError& error) {
  switch (error.kind) {
    case ConfigErrorKind::UnsupportedFormat:
      return "unsupported protocol or format";
    case ConfigErrorKind::InvalidJson:
      return "invalid JSON config: " + error.detail;
    case ConfigErrorKind::MalformedShareLink:
      return "invalid VLESS URI: " + error.detail;
    case ConfigErrorKind::AppDataDir:
      return "failed to resolve app data directory: " + error.detail;
    case ConfigErrorKind::WriteConfig:
      return "failed to write core config: " + error.detail;
    case ConfigErrorKind::SerializeConfig:
      return "failed to serialize core config: " + error.detail;
  }
  return error.detail;
}

}  // namespace sorvanelle
