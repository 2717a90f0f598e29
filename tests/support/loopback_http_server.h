#pragma once
// A plain-HTTP server on 127.0.0.1 for client tests. It records every request
// as it arrived (header order and spelling kept) and answers with raw bytes
// chosen per request, so a test can send exactly the malformed, cut-short or
// oddly spaced answer it needs, or no answer at all.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace sorvanelle::test {

struct RecordedRequest {
  std::string method;
  std::string target;  // as on the request line: a path, or a whole URL for a proxy
  std::vector<std::pair<std::string, std::string>> headers;  // value without surrounding blanks
  std::string body;

  // First value of `name` (ASCII case-insensitive), or nullptr.
  const std::string* header(const std::string& name) const;
};

struct CannedAnswer {
  std::string bytes;   // written as they are, then the connection is closed
  bool stall = false;  // send nothing and keep the connection open until the server ends
};

// "HTTP/1.1 <status> X", the header lines as given, Content-Length of `body`
// unless `headers` already holds one, "Connection: close" and the body.
std::string http_answer(int status, const std::vector<std::string>& header_lines,
                        const std::string& body);

class LoopbackHttpServer {
 public:
  using Answer = std::function<CannedAnswer(const RecordedRequest&)>;

  explicit LoopbackHttpServer(Answer answer);
  ~LoopbackHttpServer();
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  std::uint16_t port() const;
  std::vector<RecordedRequest> requests() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace sorvanelle::test
