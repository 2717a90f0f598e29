#include "support/vendor_stand_in.h"

#include <gtest/gtest.h>

#include <asio.hpp>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>
#include <thread>

#include "base/utf8.h"
#include "platform/atomic_file.h"
#include "platform/child_process.h"
#include "platform/paths.h"

namespace sorvanelle::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

// The server is a Unix program on both presets. Under Wine it is started
// through drive Z: (Wine's view of the Unix root) and is handed Unix paths, so
// its folder lives under the Unix /tmp, where both sides name it.
#ifdef _WIN32
const fs::path python_program = "Z:\\usr\\bin\\python3";
const fs::path openssl_program = "Z:\\usr\\bin\\openssl";
fs::path folder_parent() {
  return "Z:\\tmp";
}
#else
const fs::path python_program = "/usr/bin/python3";
const fs::path openssl_program = "/usr/bin/openssl";
fs::path folder_parent() {
  return platform::temp_dir();
}
#endif

// Wine's drive Z: path to the Unix path it names; other paths unchanged.
std::string unix_path(const fs::path& path) {
  std::string text = path.generic_string();
  if (text.size() >= 2 && (text[0] == 'Z' || text[0] == 'z') && text[1] == ':') {
    text.erase(0, 2);
    for (char& c : text) {
      if (c == '\\') c = '/';
    }
  }
  return text;
}

fs::path script_path() {
  return fs::path(std::u8string(reinterpret_cast<const char8_t*>(SORVANELLE_VENDOR_STAND_IN)));
}

fs::path make_folder() {
  static std::atomic<unsigned> counter{0};
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  for (;;) {
    const fs::path candidate = folder_parent() / ("sorvanelle-vendor-" + std::to_string(stamp) +
                                                  "-" + std::to_string(counter.fetch_add(1)));
    std::error_code ec;
    if (fs::create_directories(candidate, ec)) return candidate;
    if (ec) return {};
  }
}

std::string read_whole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Only the routes file and the request log carry bytes, and only between this
// file and the server, so a plain codec here beats reaching into the
// subscription layer's lenient decoder.
constexpr char base64_alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string base64_encode(std::string_view bytes) {
  std::string out;
  unsigned bits = 0;
  int count = 0;
  for (const unsigned char c : bytes) {
    bits = (bits << 8) | c;
    count += 8;
    while (count >= 6) {
      count -= 6;
      out.push_back(base64_alphabet[(bits >> count) & 0x3F]);
    }
  }
  if (count > 0) out.push_back(base64_alphabet[(bits << (6 - count)) & 0x3F]);
  while (out.size() % 4 != 0) out.push_back('=');
  return out;
}

std::string base64_decode(std::string_view text) {
  std::string out;
  unsigned bits = 0;
  int count = 0;
  for (const char c : text) {
    const char* at = std::char_traits<char>::find(base64_alphabet, 64, c);
    if (at == nullptr) continue;  // padding
    bits = (bits << 6) | static_cast<unsigned>(at - base64_alphabet);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out.push_back(static_cast<char>((bits >> count) & 0xFF));
    }
  }
  return out;
}

std::string text_or_empty(const Json& value) {
  return value.is_string() ? value.get<std::string>() : std::string();
}

VendorRequest request_from(const Json& line) {
  VendorRequest request;
  request.method = text_or_empty(line["method"]);
  request.target = text_or_empty(line["target"]);
  request.path_and_query = text_or_empty(line["path_and_query"]);
  request.host = text_or_empty(line["host"]);
  request.via_connect = text_or_empty(line["via_connect"]);
  for (const Json& header : line["headers"]) {
    request.headers.emplace_back(text_or_empty(header[0]), text_or_empty(header[1]));
  }
  request.body = base64_decode(text_or_empty(line["body_base64"]));
  return request;
}

Json route_json(const VendorRoute& route) {
  Json json;
  json["host"] = route.host;
  json["path"] = route.path_and_query;
  if (!route.method.empty()) json["method"] = route.method;
  if (route.when_header) {
    json["when_header"] = Json::array({route.when_header->first, route.when_header->second});
  }
  json["status"] = route.status;
  json["headers"] = route.header_lines;
  // JSON text holds UTF-8 only.
  if (is_valid_utf8(route.body)) {
    json["body"] = route.body;
  } else {
    json["body_base64"] = base64_encode(route.body);
  }
  json["stall"] = route.stall;
  if (route.stall_for) json["stall_seconds"] = route.stall_for->count() / 1000.0;
  if (route.cut_body_after) json["cut_body_after"] = *route.cut_body_after;
  if (route.delay) json["delay_ms"] = route.delay->count();
  if (route.fill_bytes != 0) json["fill_bytes"] = route.fill_bytes;
  if (route.chunked) json["chunked"] = true;
  return json;
}

template <typename Done>
bool wait_until(std::chrono::milliseconds limit, Done done) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

}  // namespace

VendorRoute vendor_route(std::string host, std::string path_and_query, int status,
                         std::vector<std::string> header_lines, std::string body) {
  VendorRoute route;
  route.host = std::move(host);
  route.path_and_query = std::move(path_and_query);
  route.status = status;
  route.header_lines = std::move(header_lines);
  route.body = std::move(body);
  return route;
}

struct VendorStandIn::State {
  fs::path folder;
  bool started = false;
  bool tools_missing = false;
  std::string problem;
  std::uint16_t port = 0;
  std::string trusted_pem;
  std::unique_ptr<platform::ChildProcess> child;
  // The server lives while this connection is open, and only so long: a test
  // that crashes or is killed closes it too. Wine neither waits for nor ends
  // a Unix process it started, so nothing else could end the server there.
  asio::io_context io;
  asio::ip::tcp::socket lease{io};

  void start(const std::vector<std::string>& dns_names);
};

void VendorStandIn::State::start(const std::vector<std::string>& dns_names) {
  for (const fs::path& tool : {python_program, openssl_program}) {
    std::error_code ec;
    if (!fs::exists(tool, ec)) {
      tools_missing = true;
      problem = tool.string() + " is not installed";
      return;
    }
  }
  std::string names;
  for (const std::string& name : dns_names) names += (names.empty() ? "" : ",") + name;
  if (names.empty()) {
    problem = "the vendor stand-in needs at least one DNS name";
    return;
  }
  folder = make_folder();
  if (folder.empty()) {
    problem = "no folder for the vendor stand-in under " + folder_parent().string();
    return;
  }

  auto program = platform::hold_program(python_program);
  if (!program) {
    problem = "python3: " + program.error();
    return;
  }
  platform::ChildSpec spec;
  spec.args = {unix_path(script_path()),
               "--dir",
               unix_path(folder),
               "--names",
               names,
               "--openssl",
               unix_path(openssl_program),
               "--lease-wait",
               "60"};
  spec.working_dir = folder;
  spec.output_file = folder / "server.out";
  auto spawned = platform::spawn_child(**program, spec);
  if (!spawned) {
    problem = "python3 did not start: " + spawned.error();
    return;
  }
  child = std::move(*spawned);

  // Readiness, not speed: the certificates are made first.
  const fs::path ready = folder / "ready.json";
  bool exited = false;
  const bool is_ready = wait_until(60s, [&] {
    std::error_code ec;
    if (fs::exists(ready, ec)) return true;
    // Under Wine the handle of a Unix process tells nothing; only a clear
    // "ended" counts.
    auto polled = child->poll_exit();
    exited = polled && polled->has_value();
    return exited;
  });
  if (!is_ready || exited) {
    problem =
        std::string(exited ? "the vendor stand-in ended" : "the vendor stand-in did not start") +
        ": " + read_whole(folder / "server.out");
    return;
  }
  try {
    port = Json::parse(read_whole(ready)).at("port").get<std::uint16_t>();
  } catch (const nlohmann::json::exception& e) {
    problem = std::string("unreadable ready.json: ") + e.what();
    return;
  }
  trusted_pem = read_whole(folder / "ca.pem") + read_whole(folder / "leaf.pem");

  asio::error_code error;
  lease.connect({asio::ip::address_v4::loopback(), port}, error);
  if (!error)
    asio::write(lease, asio::buffer(std::string_view("LEASE / SORVANELLE\r\n\r\n")), error);
  char answer[4] = {};
  if (!error) asio::read(lease, asio::buffer(answer), error);
  if (error || std::string_view(answer, 4) != "OK\r\n") {
    problem = "the vendor stand-in refused its lease: " + error.message();
    return;
  }
  started = true;
}

VendorStandIn::VendorStandIn(std::vector<std::string> dns_names)
    : state_(std::make_unique<State>()) {
  state_->start(dns_names);
}

VendorStandIn::~VendorStandIn() {
  State& s = *state_;
  asio::error_code ignored;
  s.lease.close(ignored);
  if (s.child) {
    // The server writes "stopped" as its last act; waiting for it keeps the
    // folder from being removed under a server still writing its log.
    const bool stopped = wait_until(10s, [&] { return fs::exists(s.folder / "stopped", ignored); });
#ifndef _WIN32
    // Here the process can be reaped, and ended if it failed to stop.
    if (!stopped || !s.child->wait(5s)) {
      (void)s.child->terminate();
      (void)s.child->wait(5s);
    }
#else
    (void)stopped;
#endif
  }
  if (!s.folder.empty()) fs::remove_all(s.folder, ignored);
}

bool VendorStandIn::started() const {
  return state_->started;
}
bool VendorStandIn::tools_missing() const {
  return state_->tools_missing;
}
const std::string& VendorStandIn::problem() const {
  return state_->problem;
}
std::uint16_t VendorStandIn::port() const {
  return state_->port;
}
std::string VendorStandIn::trusted_pem() const {
  return state_->trusted_pem;
}

void VendorStandIn::set_routes(const std::vector<VendorRoute>& routes) {
  Json list = Json::array();
  for (const VendorRoute& route : routes) list.push_back(route_json(route));
  Json document;
  document["routes"] = std::move(list);
  // Atomic: the server re-reads the file on every request, maybe right now.
  auto written = platform::write_file_atomic(state_->folder / "routes.json", document.dump(2));
  if (!written) ADD_FAILURE() << "vendor routes not written: " << written.error();
}

std::vector<VendorRequest> VendorStandIn::requests() const {
  std::vector<VendorRequest> result;
  const std::string log = read_whole(state_->folder / "requests.jsonl");
  std::string_view rest = log;
  // Each line is appended with one write; a line without its line feed is
  // still being written and is left for the next call.
  for (std::size_t end; (end = rest.find('\n')) != std::string_view::npos;
       rest.remove_prefix(end + 1)) {
    try {
      result.push_back(request_from(Json::parse(rest.substr(0, end))));
    } catch (const nlohmann::json::exception& e) {
      ADD_FAILURE() << "unreadable vendor request log line: " << e.what();
    }
  }
  return result;
}

void VendorStandIn::clear_requests() {
  std::ofstream(state_->folder / "requests.jsonl", std::ios::binary | std::ios::trunc);
}

void VendorStandIn::configure(platform::HttpClientOptions& options) const {
  options.test_trusted_pem = trusted_pem();
#ifdef _WIN32
  options.proxy = platform::ProxyPolicy::Explicit;
  options.proxy_host_port = "127.0.0.1:" + std::to_string(state_->port);
  options.test_connect_to.reset();
#else
  options.proxy = platform::ProxyPolicy::None;
  options.test_connect_to = platform::ConnectTarget{"127.0.0.1", state_->port};
#endif
}

}  // namespace sorvanelle::test
