/*
 * Checks the configuration, then runs an io context on the calling thread until something stops
 * it. One task opens the listeners in order and another, if asked for, ends the run after a delay.
 * Either can set the shared outcome and stop the context; run_core returns that code once io.run()
 * comes back. The outcome needs no lock, since a single thread calls io.run().
 */
#include "run_core.h"

#include <array>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>
#include <asio/redirect_error.hpp>
#include <asio/steady_timer.hpp>
#include <asio/use_awaitable.hpp>
#include <memory>

#include "controller.h"
#include "core_config.h"
#include "http_proxy.h"
#include "listener.h"
#include "log.h"

namespace stand_in_core {
namespace {

// The ports every configuration the system writes names.
constexpr std::uint16_t kControllerPort = 9090;
constexpr std::uint16_t kHttpPort = 20809;
constexpr std::uint16_t kSocksPort = 20810;
constexpr std::uint16_t kMixedPort = 20811;
constexpr std::uint16_t kDnsPort = 20853;

// Written just before io.stop() and read after io.run() has returned; 0 stands unless a task sets
// it.
struct Outcome {
  int exit_code = 0;
};

// SOCKS, mixed and DNS only need to hold their ports: nothing in the system
// talks to them directly.
asio::awaitable<void> close_at_once(asio::ip::tcp::socket) {
  // The socket parameter lives in the coroutine's frame, so finishing at once destroys it and
  // closes the connection.
  co_return;
}

asio::awaitable<void> drop_datagrams(asio::ip::udp::socket socket) {
  std::array<char, 1500> datagram;
  for (;;) {
    asio::ip::udp::endpoint sender;
    std::error_code ec;
    co_await socket.async_receive_from(asio::buffer(datagram), sender,
                                       asio::redirect_error(asio::use_awaitable, ec));
    // Only an aborted receive, as when the socket is closed, ends the loop; other errors are
    // passed over so that the port stays held.
    if (ec == asio::error::operation_aborted) co_return;
  }
}

// The HTTP proxy comes last: a caller that waits for 20809 then finds every
// other port open too.
// `run` outlives the io context's run.
asio::awaitable<void> open_listeners(asio::io_context& io, const RunControl& run,
                                     std::shared_ptr<const ControllerSettings> controller,
                                     Outcome& outcome) {
  const std::chrono::milliseconds delay = run.listen_delay;
  if (delay.count() > 0) {
    log_line("waiting " + std::to_string(delay.count()) + " ms before listening");
    asio::steady_timer timer(io, delay);
    co_await timer.async_wait(asio::use_awaitable);
  }
  // A failed bind ends the whole run, even when earlier ports are already open: io.run() returns
  // and the exit code is 1.
  const auto stop = [&](const std::string& reason) {
    error_line(reason);
    outcome.exit_code = 1;
    io.stop();
  };

  auto controller_listener = open_tcp_listener(io, kControllerPort);
  if (!controller_listener) co_return stop(controller_listener.error());
  // Not a coroutine itself: the task gets its own share of the settings.
  serve(std::move(*controller_listener), [controller](asio::ip::tcp::socket socket) {
    return serve_controller_client(std::move(socket), controller);
  });

  // The DNS port is taken twice, for TCP here and for UDP below; the two protocols have separate
  // port spaces.
  for (const std::uint16_t port : {kSocksPort, kMixedPort, kDnsPort}) {
    auto listener = open_tcp_listener(io, port);
    if (!listener) co_return stop(listener.error());
    serve(std::move(*listener), close_at_once);
  }
  auto dns = open_udp_socket(io, kDnsPort);
  if (!dns) co_return stop(dns.error());
  asio::co_spawn(io, drop_datagrams(std::move(*dns)), asio::detached);

  auto http = open_tcp_listener(io, kHttpPort);
  if (!http) co_return stop(http.error());
  serve(std::move(*http), serve_proxy_client);

  // Written only once all ports are bound. The numbers are plain text and do not follow the
  // constants above.
  log_line(
      "stand-in core listening on 127.0.0.1: http 20809, socks 20810, mixed 20811, "
      "dns 20853, controller 9090");
  for (const std::string& line : run.log_lines) log_line(line);
}

asio::awaitable<void> exit_after(asio::io_context& io, std::chrono::milliseconds after, int code,
                                 Outcome& outcome) {
  // The time counts from the start of this task, not from listening: with 500 ms here and a listen
  // delay of 1000 ms, the core exits before it opens a port.
  asio::steady_timer timer(io, after);
  co_await timer.async_wait(asio::use_awaitable);
  log_line("exiting with code " + std::to_string(code) + " as the control file asks");
  outcome.exit_code = code;
  io.stop();
}

}  // namespace

int run_core(const Arguments& arguments, const Control& control) {
  auto text = read_core_config(arguments.config);
  if (!text) {
    error_line(text.error());
    return 1;
  }
  if (auto checked = check_core_config(arguments.config, *text); !checked) {
    error_line(checked.error());
    return 1;
  }
  auto controller = std::make_shared<const ControllerSettings>(
      ControllerSettings{controller_secret(*text), control.controller});
  log_line("stand-in core starting: config " + arguments.config +
           (arguments.folder.empty() ? std::string() : ", folder " + arguments.folder));

  // Declared first: the tasks the io context still holds when it is
  // destroyed refer to it.
  Outcome outcome;
  asio::io_context io(1);
  if (control.run.exit_after) {
    asio::co_spawn(io, exit_after(io, *control.run.exit_after, control.run.exit_code, outcome),
                   asio::detached);
  }
  asio::co_spawn(io, open_listeners(io, control.run, controller, outcome), asio::detached);
  io.run();
  return outcome.exit_code;
}

}  // namespace stand_in_core
