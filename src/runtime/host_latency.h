#pragma once
// How long this machine takes to open a TCP connection to a host's server:
// for the one server of a prepared configuration file, or for a list of
// hosts given by their raw configurations. Nothing is sent over the
// connection, and no running core is needed.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "base/json_record.h"
#include "base/result.h"
#include "runtime/runtime_error.h"
#include "app_handle/app.h"

namespace sorvanelle {

struct BatchHostLatencyInput {
  std::string host_id;
  std::string raw_config;

  static constexpr std::string_view json_name = "BatchHostLatencyInput";
  static constexpr bool json_array_form = true;
  static constexpr auto json_fields() {
    return std::make_tuple(json_field("hostId", &BatchHostLatencyInput::host_id),
                           json_field("rawConfig", &BatchHostLatencyInput::raw_config));
  }
};

struct BatchHostLatencyRequest {
  std::string mode;  // required, but the batch does not depend on it
  std::vector<BatchHostLatencyInput> hosts;

  static constexpr std::string_view json_name = "BatchHostLatencyRequest";
  static constexpr bool json_array_form = true;
  static constexpr auto json_fields() {
    return std::make_tuple(json_field("mode", &BatchHostLatencyRequest::mode),
                           json_field("hosts", &BatchHostLatencyRequest::hosts));
  }
};

struct BatchHostLatencyResult {
  std::string host_id;
  std::optional<std::uint32_t> best_latency_ms;
  // 1 once a server and port were found and measured, whatever the outcome.
  std::uint64_t checked_count = 0;
  std::optional<std::string> error;

  static constexpr std::string_view json_name = "BatchHostLatencyResult";
  static constexpr bool json_array_form = true;
  static constexpr auto json_fields() {
    using R = BatchHostLatencyResult;
    return std::make_tuple(
        json_field("hostId", &R::host_id), json_field("bestLatencyMs", &R::best_latency_ms),
        json_field("checkedCount", &R::checked_count), json_field("error", &R::error));
  }
};

struct CheckHostLatencyRequest {
  std::string mode;

  static constexpr std::string_view json_name = "CheckHostLatencyRequest";
  static constexpr bool json_array_form = true;
  static constexpr auto json_fields() {
    return std::make_tuple(json_field("mode", &CheckHostLatencyRequest::mode));
  }
};

struct PhysicalLatencyResult {
  std::string tag = "selected";
  std::string server;
  std::uint16_t port = 0;
  std::optional<std::uint32_t> latency_ms;
  std::optional<std::string> error;

  static constexpr std::string_view json_name = "PhysicalLatencyResult";
  static constexpr bool json_array_form = true;
  static constexpr auto json_fields() {
    using P = PhysicalLatencyResult;
    return std::make_tuple(json_field("tag", &P::tag), json_field("server", &P::server),
                           json_field("port", &P::port), json_field("latencyMs", &P::latency_ms),
                           json_field("error", &P::error));
  }
};

struct HostLatencyResult {
  std::string route_final = "selected";
  std::optional<std::uint32_t> best_latency_ms;
  std::uint64_t checked_count = 1;
  std::vector<PhysicalLatencyResult> members;

  static constexpr std::string_view json_name = "HostLatencyResult";
  static constexpr bool json_array_form = true;
  static constexpr auto json_fields() {
    using H = HostLatencyResult;
    return std::make_tuple(
        json_field("routeFinal", &H::route_final), json_field("bestLatencyMs", &H::best_latency_ms),
        json_field("checkedCount", &H::checked_count), json_field("members", &H::members));
  }
};

// At most this many hosts of one batch are measured at the same time.
inline constexpr std::size_t kMaxLatencyWorkers = 32;

struct ServerAndPort {
  std::string server;      // empty when no "server:" line was found
  std::uint16_t port = 0;  // 0 when none was found or the last one is not a number
};

// The last "server:" and the last "port:" line of a proxy entry or of a whole
// configuration file (whose head "port: 20809" comes before the entry).
ServerAndPort proxy_server_and_port(std::string_view yaml);

// Exactly one of the two is set.
struct LatencyMeasurement {
  std::optional<std::uint32_t> latency_ms;
  std::optional<std::string> error;
};

// Looks a host name up: its addresses as literal texts ("192.0.2.1",
// "2001:db8::1"), in the resolver's order, or the resolver's error text.
using NameResolver =
    std::function<Result<std::vector<std::string>, std::string>(const std::string& name)>;

// The system's resolver (getaddrinfo, stream sockets, any family).
Result<std::vector<std::string>, std::string> resolve_with_system(const std::string& name);

// A literal IPv4 address, or an IPv6 one in square brackets, is used as it
// is; anything else goes to `resolve`. Only the first address is tried: up to
// two connection attempts of at most 3 s each, back to back.
LatencyMeasurement measure_tcp_latency(std::string_view server, std::uint16_t port,
                                       const NameResolver& resolve = resolve_with_system);

// The blocking part of check_hosts_latency: one result per host, in the order
// of `request.hosts`. Fails only when a worker thread cannot be started or
// ends abnormally, with the text of what went wrong.
Result<std::vector<BatchHostLatencyResult>, std::string> hosts_latency_job(
    const BatchHostLatencyRequest& request, const NameResolver& resolve = resolve_with_system);

// The blocking part of check_prepared_host_latency: the server of the
// prepared configuration of `mode` ("proxy" in any letter case, "tun"
// otherwise).
Result<HostLatencyResult, RuntimeError> prepared_latency_job(
    App& app, std::string_view mode, const NameResolver& resolve = resolve_with_system);

}  // namespace sorvanelle
