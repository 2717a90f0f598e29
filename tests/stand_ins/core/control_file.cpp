#include "control_file.h"

#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>

#include "base/path_text.h"

namespace stand_in_core {
namespace {

using nlohmann::json;

// Thrown inside this file only, to leave the nested reading with one text.
struct ControlError {
  std::string text;
};

// A misspelt key would otherwise be ignored and the test would pass against
// a stand-in that does not do what it was told.
void allow_keys(const json& object, std::string_view where,
                std::initializer_list<std::string_view> keys) {
  if (!object.is_object()) throw ControlError{std::string(where) + " must be an object"};
  for (const auto& item : object.items()) {
    bool known = false;
    for (const std::string_view key : keys) known = known || item.key() == key;
    if (!known) throw ControlError{"unknown key " + std::string(where) + "." + item.key()};
  }
}

int read_int(const json& value, const std::string& where, long long low, long long high) {
  if (!value.is_number_integer()) throw ControlError{where + " must be an integer"};
  // nlohmann keeps non-negative numbers unsigned; above the signed range they
  // would wrap when read as signed.
  if (value.is_number_unsigned() &&
      value.get<unsigned long long>() > static_cast<unsigned long long>(high)) {
    throw ControlError{where + " is out of range"};
  }
  const long long number = value.get<long long>();
  if (number < low || number > high) throw ControlError{where + " is out of range"};
  return static_cast<int>(number);
}

std::string read_string(const json& value, const std::string& where) {
  if (!value.is_string()) throw ControlError{where + " must be a string"};
  return value.get<std::string>();
}

std::chrono::milliseconds read_ms(const json& value, const std::string& where) {
  return std::chrono::milliseconds(read_int(value, where, 0, std::numeric_limits<int>::max()));
}

constexpr long long kIntMin = std::numeric_limits<int>::min();
constexpr long long kIntMax = std::numeric_limits<int>::max();

Control read_control(const json& doc) {
  Control control;
  allow_keys(doc, "control file", {"test", "run", "controller"});
  if (doc.contains("test")) {
    const json& test = doc["test"];
    allow_keys(test, "test", {"exitCode", "stdout", "stderr", "hang"});
    if (test.contains("exitCode")) {
      control.test.exit_code = read_int(test["exitCode"], "test.exitCode", kIntMin, kIntMax);
    }
    if (test.contains("stdout"))
      control.test.standard_output = read_string(test["stdout"], "test.stdout");
    if (test.contains("stderr"))
      control.test.standard_error = read_string(test["stderr"], "test.stderr");
    if (test.contains("hang")) {
      if (!test["hang"].is_boolean()) throw ControlError{"test.hang must be true or false"};
      control.test.hang = test["hang"].get<bool>();
    }
  }
  if (doc.contains("run")) {
    const json& run = doc["run"];
    allow_keys(run, "run", {"exitAfterMs", "exitCode", "listenDelayMs", "logLines"});
    if (run.contains("exitAfterMs"))
      control.run.exit_after = read_ms(run["exitAfterMs"], "run.exitAfterMs");
    if (run.contains("exitCode")) {
      control.run.exit_code = read_int(run["exitCode"], "run.exitCode", kIntMin, kIntMax);
    }
    if (run.contains("listenDelayMs")) {
      control.run.listen_delay = read_ms(run["listenDelayMs"], "run.listenDelayMs");
    }
    if (run.contains("logLines")) {
      const json& lines = run["logLines"];
      if (!lines.is_array()) throw ControlError{"run.logLines must be a list of strings"};
      for (const json& line : lines) {
        control.run.log_lines.push_back(read_string(line, "run.logLines[]"));
      }
    }
  }
  if (doc.contains("controller")) {
    const json& controller = doc["controller"];
    allow_keys(controller, "controller", {"status", "body"});
    if (controller.contains("status")) {
      control.controller.status = read_int(controller["status"], "controller.status", 100, 599);
    }
    if (controller.contains("body")) {
      // A JSON value is answered as its compact text, so a test can write
      // the connections record as JSON rather than as an escaped string.
      const json& body = controller["body"];
      control.controller.body = body.is_string() ? body.get<std::string>() : body.dump();
    }
  }
  return control;
}

}  // namespace

sorvanelle::Result<Control, std::string> read_control_file(const std::filesystem::path& folder) {
  const std::filesystem::path file = folder / kControlFileName;
  const std::string where = sorvanelle::path_text(file) + ": ";
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return Control{};
  std::ifstream in(file, std::ios::binary);
  if (!in) return sorvanelle::fail(where + "cannot be opened");
  std::ostringstream text;
  text << in.rdbuf();
  try {
    return read_control(json::parse(text.str()));
  } catch (const json::exception& error) {
    return sorvanelle::fail(where + error.what());
  } catch (const ControlError& error) {
    return sorvanelle::fail(where + error.text);
  }
}

}  // namespace stand_in_core
