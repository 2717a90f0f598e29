#pragma once
// The external controller on 127.0.0.1:9090. The system only reads
// GET /connections (the traffic totals); every request must carry the
// configuration's secret as "Authorization: Bearer <secret>".

#include <asio/awaitable.hpp>
#include <asio/ip/tcp.hpp>
#include <memory>
#include <string>

#include "control_file.h"

namespace stand_in_core {

struct ControllerSettings {
  std::string secret;
  ControllerControl connections;  // the answer to an authorised GET /connections
};

asio::awaitable<void> serve_controller_client(asio::ip::tcp::socket socket,
                                              std::shared_ptr<const ControllerSettings> settings);

}  // namespace stand_in_core
