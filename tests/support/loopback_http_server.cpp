#include "support/loopback_http_server.h"

#include <algorithm>
#include <asio.hpp>
#include <cstdlib>
#include <list>
#include <mutex>
#include <string_view>
#include <thread>

namespace sorvanelle::test {
namespace {

bool same_name(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char x, char y) { return lower(x) == lower(y); });
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

RecordedRequest parse_head(std::string_view head) {
  RecordedRequest request;
  bool first = true;
  while (!head.empty()) {
    const std::size_t end = head.find("\r\n");
    const std::string_view line = head.substr(0, end);
    head.remove_prefix(end == std::string_view::npos ? head.size() : end + 2);
    if (line.empty()) break;
    if (first) {
      first = false;
      const std::size_t a = line.find(' ');
      const std::size_t b = line.find(' ', a + 1);
      request.method = std::string(line.substr(0, a));
      request.target = std::string(line.substr(a + 1, b - a - 1));
      continue;
    }
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    request.headers.emplace_back(std::string(line.substr(0, colon)),
                                 std::string(trimmed(line.substr(colon + 1))));
  }
  return request;
}

}  // namespace

const std::string* RecordedRequest::header(const std::string& name) const {
  for (const auto& [key, value] : headers) {
    if (same_name(key, name)) return &value;
  }
  return nullptr;
}

std::string http_answer(int status, const std::vector<std::string>& header_lines,
                        const std::string& body) {
  std::string bytes = "HTTP/1.1 " + std::to_string(status) + " X\r\n";
  bool has_length = false;
  for (const std::string& line : header_lines) {
    bytes += line + "\r\n";
    has_length |= same_name(line.substr(0, line.find(':')), "Content-Length");
  }
  if (!has_length) bytes += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  return bytes + "Connection: close\r\n\r\n" + body;
}

struct LoopbackHttpServer::State {
  struct Connection {
    explicit Connection(asio::io_context& io) : socket(io) {}
    asio::ip::tcp::socket socket;
    asio::streambuf input;
    std::string head;
    RecordedRequest request;
    std::string output;
  };

  explicit State(Answer answer_in)
      : answer(std::move(answer_in)),
        acceptor(io, asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), 0)) {}

  void accept() {
    auto& connection = connections.emplace_back(io);
    auto it = std::prev(connections.end());
    acceptor.async_accept(connection.socket, [this, it](const asio::error_code& error) {
      if (error) return;
      read_head(it);
      accept();
    });
  }

  void read_head(std::list<Connection>::iterator it) {
    asio::async_read_until(
        it->socket, it->input, "\r\n\r\n",
        [this, it](const asio::error_code& error, std::size_t n) {
          if (error) return close(it);
          const auto data = it->input.data();
          std::string buffered(asio::buffers_begin(data), asio::buffers_end(data));
          it->input.consume(it->input.size());
          it->request = parse_head(std::string_view(buffered).substr(0, n));
          it->request.body = buffered.substr(n);
          const std::string* length = it->request.header("Content-Length");
          const std::size_t want = length ? std::strtoull(length->c_str(), nullptr, 10) : 0;
          read_body(it, want);
        });
  }

  void read_body(std::list<Connection>::iterator it, std::size_t want) {
    if (it->request.body.size() >= want) return respond(it);
    asio::async_read(it->socket, it->input, asio::transfer_exactly(want - it->request.body.size()),
                     [this, it, want](const asio::error_code& error, std::size_t) {
                       if (error) return close(it);
                       const auto data = it->input.data();
                       it->request.body.append(asio::buffers_begin(data), asio::buffers_end(data));
                       it->input.consume(it->input.size());
                       read_body(it, want);
                     });
  }

  void respond(std::list<Connection>::iterator it) {
    CannedAnswer canned = answer(it->request);
    {
      std::lock_guard lock(mutex);
      recorded.push_back(it->request);
    }
    if (canned.stall) return;
    it->output = std::move(canned.bytes);
    asio::async_write(it->socket, asio::buffer(it->output),
                      [this, it](const asio::error_code&, std::size_t) { close(it); });
  }

  void close(std::list<Connection>::iterator it) {
    asio::error_code ignored;
    it->socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    it->socket.close(ignored);
    connections.erase(it);
  }

  Answer answer;
  asio::io_context io;
  asio::ip::tcp::acceptor acceptor;
  std::list<Connection> connections;  // touched only on the server's thread
  mutable std::mutex mutex;
  std::vector<RecordedRequest> recorded;
  std::thread thread;
};

LoopbackHttpServer::LoopbackHttpServer(Answer answer)
    : state_(std::make_unique<State>(std::move(answer))) {
  state_->accept();
  state_->thread = std::thread([state = state_.get()] { state->io.run(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
  state_->io.stop();
  state_->thread.join();
}

std::uint16_t LoopbackHttpServer::port() const {
  return state_->acceptor.local_endpoint().port();
}

std::vector<RecordedRequest> LoopbackHttpServer::requests() const {
  std::lock_guard lock(state_->mutex);
  return state_->recorded;
}

}  // namespace sorvanelle::test
