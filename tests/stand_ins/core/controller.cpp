#include "controller.h"

#include "http_message.h"
#include "log.h"

namespace stand_in_core {
namespace {

constexpr std::string_view kJson = "application/json";

std::string answer_for(const HttpRequest& request, const ControllerSettings& settings) {
  // Compared as a whole, so neither a prefix of the secret nor another scheme
  // or letter case passes.
  const std::string* authorization = find_header(request, "Authorization");
  if (authorization == nullptr || *authorization != "Bearer " + settings.secret) {
    return http_answer(401, kJson, R"({"message":"Unauthorized"})");
  }
  const std::string_view path =
      std::string_view(request.target).substr(0, request.target.find('?'));
  if (path != "/connections") return http_answer(404, kJson, R"({"message":"Not Found"})");
  if (request.method != "GET")
    return http_answer(405, kJson, R"({"message":"Method Not Allowed"})");
  return http_answer(settings.connections.status, kJson, settings.connections.body);
}

}  // namespace

asio::awaitable<void> serve_controller_client(asio::ip::tcp::socket socket,
                                              std::shared_ptr<const ControllerSettings> settings) {
  std::string buffer;
  const std::optional<HttpRequest> request = co_await read_request_head(socket, buffer);
  if (!request) {
    co_await send_and_close(socket, http_answer(400, kJson, R"({"message":"Bad Request"})"));
    co_return;
  }
  std::string answer = answer_for(*request, *settings);
  log_line("controller: " + request->method + " " + request->target + " -> " + answer.substr(9, 3));
  co_await send_and_close(socket, std::move(answer));
}

}  // namespace stand_in_core
