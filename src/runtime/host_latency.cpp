/*
 * Measures how long a TCP connect to a proxy server takes, for a batch of hosts or for the server
 * in a prepared core config. Both jobs take server and port from config text with
 * proxy_server_and_port and pass them to measure_tcp_latency, which turns the server into one
 * address and times connects to it. The batch shares a job queue and a result list between worker
 * threads, joins them all, then restores the request's order. A host that cannot be parsed,
 * resolved or reached gets an error in its own result; only a worker that fails to start or throws
 * fails the batch.
 */
#include "runtime/host_latency.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <exception>
#include <limits>
#include <mutex>
#include <thread>
#include <utility>

#include <asio/connect.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>

#include "base/path_text.h"
#include "base/port_text.h"
#include "base/utf8.h"
#include "base/white_space.h"
#include "config_builder/proxy_entry.h"
#include "core/core_paths.h"
#include "platform/error_text.h"
#include "platform/read_file.h"

namespace sorvanelle {
namespace {

using Clock = std::chrono::steady_clock;

// Applies to each attempt, so an endpoint that never answers holds its worker for about 6 seconds
// (2 attempts of 3).
constexpr std::chrono::seconds kConnectTimeout{3};
constexpr int kConnectAttempts = 2;

constexpr std::string_view kNoEndpointText = "failed to parse server address and port";
constexpr std::string_view kNoSelectedServerText = "failed to parse selected server";

// Strips every repeat of `c` at both ends, paired or not.
std::string_view trim_char(std::string_view text, char c) {
  while (!text.empty() && text.front() == c) text.remove_prefix(1);
  while (!text.empty() && text.back() == c) text.remove_suffix(1);
  return text;
}

// Four dotted decimal parts of 0-255 without leading zeros. The socket
// libraries' own parsers accept more ("127.1", "0x7f.0.0.1") and differ
// between platforms; such a server is looked up as a name instead.
std::optional<asio::ip::address_v4> strict_ipv4(std::string_view text) {
  asio::ip::address_v4::bytes_type bytes{};
  for (std::size_t part = 0; part < bytes.size(); ++part) {
    const std::size_t dot = text.find('.');
    const bool last = part + 1 == bytes.size();
    // Exactly three dots: the last part has none, every other one ends at one.
    if (last != (dot == std::string_view::npos)) return std::nullopt;
    const std::string_view digits = text.substr(0, dot);
    // Three digits at most keep `value` at 999 or below, so it cannot overflow before the range
    // check.
    if (digits.empty() || digits.size() > 3) return std::nullopt;
    if (digits.size() > 1 && digits.front() == '0') return std::nullopt;
    unsigned value = 0;
    for (const char c : digits) {
      if (c < '0' || c > '9') return std::nullopt;
      value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value > 255) return std::nullopt;
    bytes[part] = static_cast<unsigned char>(value);
    if (!last) text.remove_prefix(dot + 1);
  }
  return asio::ip::address_v4(bytes);
}

// "[2001:db8::1]" or "[fe80::1%3]" (a numeric scope only).
std::optional<asio::ip::address_v6> bracketed_ipv6(std::string_view text) {
  // A plain "2001:db8::1" or an empty "[]" is refused here, and measure_tcp_latency then hands the
  // text to the resolver as a name.
  if (text.size() < 3 || text.front() != '[' || text.back() != ']') return std::nullopt;
  const std::string inner(text.substr(1, text.size() - 2));
  if (const std::size_t percent = inner.find('%'); percent != std::string::npos) {
    const std::string_view scope = std::string_view(inner).substr(percent + 1);
    if (scope.empty() ||
        !std::all_of(scope.begin(), scope.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      return std::nullopt;
    }
  }
  asio::error_code error;
  const auto address = asio::ip::make_address_v6(inner, error);
  if (error) return std::nullopt;
  return address;
}

// IPv6 gets brackets so that the port's colon stands apart from those in the address.
std::string endpoint_text(const asio::ip::tcp::endpoint& target) {
  const auto address = target.address();
  const std::string port = std::to_string(target.port());
  if (address.is_v6()) return "[" + address.to_string() + "]:" + port;
  return address.to_string() + ":" + port;
}

struct Attempt {
  bool connected = false;
  Clock::duration took{};
  std::string error;
};

// Makes one timed attempt on the calling thread. `outcome` stays empty until the handler has run,
// which is how a timeout is told from a refused connect.
Attempt connect_once(asio::io_context& io, const asio::ip::tcp::endpoint& target) {
  asio::ip::tcp::socket socket(io);
  std::optional<asio::error_code> outcome;
  Clock::time_point finished{};
  const Clock::time_point started = Clock::now();
  socket.async_connect(target, [&](const asio::error_code& error) {
    // Read inside the handler, so the measured time ends with the connect and not when run_for
    // returns.
    finished = Clock::now();
    outcome = error;
  });
  // The previous attempt left `io` stopped once its work ran out. Without a restart, run_for would
  // return at once and the second attempt would be reported as a timeout.
  io.restart();
  io.run_for(kConnectTimeout);
  asio::error_code ignored;
  if (!outcome) {
    // Closing cancels the attempt; its handler must still run before the
    // socket and `outcome` go out of scope.
    socket.close(ignored);
    io.restart();
    io.run();
    // Stays a timeout even if the connect completed just after run_for gave up.
    return {false, {}, "connection timed out"};
  }
  socket.close(ignored);
  if (*outcome) return {false, {}, platform::error_text(*outcome)};
  return {true, finished - started, {}};
}

// Fractions are cut off: 12.9 ms gives 12, and a connect under 1 ms gives 0, which still counts as
// a success because failure is an empty latency. Huge values are capped before the narrowing cast.
std::uint32_t whole_milliseconds(Clock::duration took) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(took).count();
  if (ms < 0) return 0;
  return static_cast<std::uint32_t>(
      std::min<long long>(ms, std::numeric_limits<std::uint32_t>::max()));
}

// The first attempt that connects decides the latency; the second runs only after a failure. A
// refused first try and a 40 ms second one give 40 with no error, while two failures give the last
// one's text.
LatencyMeasurement measure_endpoint(const asio::ip::tcp::endpoint& target) {
  const std::string address = endpoint_text(target);
  std::string last_error;
  try {
    asio::io_context io;
    for (int attempt = 0; attempt < kConnectAttempts; ++attempt) {
      Attempt outcome = connect_once(io, target);
      if (outcome.connected) return {whole_milliseconds(outcome.took), std::nullopt};
      last_error = address + ": " + outcome.error;
    }
  } catch (const std::exception& e) {
    // Asio throws only when it cannot set up its own machinery.
    last_error = address + ": " + decode_utf8_lossy(e.what());
  }
  return {std::nullopt, std::move(last_error)};
}

// One job of a batch: its position among the request's hosts and the host.
struct LatencyJob {
  std::size_t position = 0;
  // Borrowed from the request, which outlives the workers because hosts_latency_job joins them
  // before it returns.
  const BatchHostLatencyInput* input = nullptr;
};

// Filled before the first worker starts; from then on jobs are only taken out.
struct JobQueue {
  std::mutex lock;
  std::deque<LatencyJob> jobs;
};

// Holds results in the order they finish, so each carries its host's position for the later sort.
struct ResultList {
  std::mutex lock;
  std::vector<std::pair<std::size_t, BatchHostLatencyResult>> finished;
};

// Turns every expected failure into `result.error`. `checked_count` is set only after a
// measurement was made, including one that failed.
BatchHostLatencyResult measure_host(const BatchHostLatencyInput& host,
                                    const NameResolver& resolve) {
  BatchHostLatencyResult result;
  result.host_id = host.host_id;
  auto entry = build_proxy_entry(host.raw_config);
  if (!entry) {
    result.error = config_error_text(entry.error());
    return result;
  }
  const ServerAndPort endpoint = proxy_server_and_port(*entry);
  if (endpoint.server.empty() || endpoint.port == 0) {
    result.error = std::string(kNoEndpointText);
    return result;
  }
  LatencyMeasurement measured = measure_tcp_latency(endpoint.server, endpoint.port, resolve);
  result.best_latency_ms = measured.latency_ms;
  result.error = std::move(measured.error);
  result.checked_count = 1;
  return result;
}

// Each lock is held only to move one job or one result, so a slow lookup or
// connect never holds up another worker.
void latency_worker(JobQueue& queue, ResultList& results, const NameResolver& resolve) {
  for (;;) {
    LatencyJob job;
    {
      std::lock_guard<std::mutex> hold(queue.lock);
      // Nothing adds jobs while workers run, so an empty queue means this worker is done.
      if (queue.jobs.empty()) return;
      job = queue.jobs.front();
      queue.jobs.pop_front();
    }
    // Runs outside both locks, so several workers may call `resolve` at the same time; a resolver
    // given to the batch must allow that.
    BatchHostLatencyResult result = measure_host(*job.input, resolve);
    std::lock_guard<std::mutex> hold(results.lock);
    results.finished.emplace_back(job.position, std::move(result));
  }
}

}  // namespace

// Scans lines instead of parsing YAML. Indentation is ignored, but the key must come first, so "-
// server: a" does not match. A later match replaces an earlier one, which matters when
// prepared_latency_job passes a whole config.
ServerAndPort proxy_server_and_port(std::string_view yaml) {
  ServerAndPort found;
  std::size_t start = 0;
  // `end` is capped at the text's size, so a last line without a line feed is still read; `start`
  // then passes the size and ends the loop.
  while (start <= yaml.size()) {
    const std::size_t end = std::min(yaml.find('\n', start), yaml.size());
    const std::string_view line = trim_white_space(yaml.substr(start, end - start));
    start = end + 1;
    if (line.starts_with("server:")) {
      std::string_view value = trim_white_space(line.substr(7));
      // Double quotes go first, then single ones: both "a.example" and 'a.example' give the bare
      // name.
      value = trim_char(trim_char(value, '"'), '\'');
      found.server = std::string(value);
    } else if (line.starts_with("port:")) {
      // The share-link reader's rule for the ports it writes; 0 when unreadable.
      found.port =
          parse_port_text(trim_white_space(line.substr(5)), LeadingPlus::Allowed).value_or(0);
    }
  }
  return found;
}

Result<std::vector<std::string>, std::string> resolve_with_system(const std::string& name) {
  try {
    // A context of its own for each call, so concurrent workers share no resolver state.
    asio::io_context io;
    asio::ip::tcp::resolver resolver(io);
    asio::error_code error;
    // No flags: every family the resolver knows, whether or not this machine
    // has an address of that family configured.
    const auto entries = resolver.resolve(name, "", asio::ip::resolver_base::flags(), error);
    if (error) return fail(platform::error_text(error));
    std::vector<std::string> addresses;
    // The resolver's order is kept, because measure_tcp_latency uses the first address only.
    for (const auto& entry : entries) addresses.push_back(entry.endpoint().address().to_string());
    return addresses;
  } catch (const std::exception& e) {
    return fail(decode_utf8_lossy(e.what()));
  }
}

LatencyMeasurement measure_tcp_latency(std::string_view server, std::uint16_t port,
                                       const NameResolver& resolve) {
  // Literal addresses are tried first and never reach `resolve`.
  if (const auto v4 = strict_ipv4(server)) {
    return measure_endpoint(asio::ip::tcp::endpoint(*v4, port));
  }
  if (const auto v6 = bracketed_ipv6(server)) {
    return measure_endpoint(asio::ip::tcp::endpoint(*v6, port));
  }
  auto addresses = resolve(std::string(server));
  if (!addresses) return {std::nullopt, "resolve: " + addresses.error()};
  if (addresses->empty()) return {std::nullopt, std::string("dns returned no addresses")};
  asio::error_code error;
  // `resolve` is supplied by the caller and answers text, so the address is checked before use.
  const auto first = asio::ip::make_address(addresses->front(), error);
  if (error) return {std::nullopt, "resolve: not an address: " + addresses->front()};
  return measure_endpoint(asio::ip::tcp::endpoint(first, port));
}

Result<std::vector<BatchHostLatencyResult>, std::string> hosts_latency_job(
    const BatchHostLatencyRequest& request, const NameResolver& resolve) {
  const std::size_t count = request.hosts.size();
  if (count == 0) return std::vector<BatchHostLatencyResult>{};

  JobQueue queue;
  for (std::size_t i = 0; i < count; ++i) queue.jobs.push_back({i, &request.hosts[i]});
  ResultList results;
  results.finished.reserve(count);

  // Never more workers than hosts, as an extra one would find the queue empty.
  const std::size_t wanted = std::min(count, kMaxLatencyWorkers);
  // One slot per worker, written only by that worker, read after it ended.
  std::vector<std::optional<std::string>> crashes(wanted);
  std::vector<std::thread> workers;
  workers.reserve(wanted);
  std::optional<std::string> start_failure;
  for (std::size_t i = 0; i < wanted; ++i) {
    try {
      // `crash` binds to this worker's slot while `i` still has its value. `crashes` is never
      // resized, so the reference holds until the join.
      workers.emplace_back([&queue, &results, &resolve, &crash = crashes[i]] {
        // An exception that left the thread function would end the whole process through
        // std::terminate.
        try {
          latency_worker(queue, results, resolve);
        } catch (const std::exception& e) {
          crash = decode_utf8_lossy(e.what());
        } catch (...) {
          crash = std::string("unknown error");
        }
      });
    } catch (const std::exception& e) {
      start_failure = "failed to start a latency worker: " + decode_utf8_lossy(e.what());
      // Leaves the loop instead of returning: workers already started must be joined first, since
      // destroying a joinable std::thread terminates the process. They still work through the
      // queue before the failure is reported.
      break;
    }
  }
  for (auto& worker : workers) worker.join();

  if (start_failure) return fail(std::move(*start_failure));
  // A worker that threw left its job without a result, so the whole batch fails instead of
  // answering a shorter list.
  for (const auto& crash : crashes) {
    if (crash) return fail("latency worker failed: " + decode_utf8_lossy(*crash));
  }

  // Read without the lock, as all workers have ended by now.
  auto& finished = results.finished;
  // Positions are unique, so results finished as 2, 0, 1 come back as 0, 1, 2.
  std::sort(finished.begin(), finished.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<BatchHostLatencyResult> answer;
  answer.reserve(finished.size());
  for (auto& entry : finished) answer.push_back(std::move(entry.second));
  return answer;
}

Result<HostLatencyResult, RuntimeError> prepared_latency_job(App& app, std::string_view mode,
                                                             const NameResolver& resolve) {
  const std::filesystem::path path = core_config_path(app, normalize_core_mode(mode));
  auto text = platform::read_file(path);
  // A file that cannot be read and one that is not UTF-8 are both reported as a missing config,
  // with the path.
  if (!text || !is_valid_utf8(*text)) {
    return fail(RuntimeError{RuntimeErrorKind::MissingConfig, path_text(path)});
  }
  const ServerAndPort endpoint = proxy_server_and_port(*text);
  if (endpoint.server.empty() || endpoint.port == 0) {
    return fail(RuntimeError{RuntimeErrorKind::InvalidConfig, std::string(kNoSelectedServerText)});
  }
  // A failed lookup or connect is not a job error: the job still succeeds, with an empty latency
  // and the reason in its single member.
  LatencyMeasurement measured = measure_tcp_latency(endpoint.server, endpoint.port, resolve);

  HostLatencyResult result;
  result.best_latency_ms = measured.latency_ms;
  PhysicalLatencyResult member;
  member.server = endpoint.server;
  member.port = endpoint.port;
  member.latency_ms = measured.latency_ms;
  member.error = std::move(measured.error);
  result.members.push_back(std::move(member));
  return result;
}

}  // namespace sorvanelle
