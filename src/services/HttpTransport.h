#pragma once

#include <string>
#include <utility>
#include <vector>

namespace quill {

// Where a web service is: "http://127.0.0.1:8080" or "https://scores.example.org/base". Plain http is only for the
// machine itself (loopback), since bearer tokens must not cross a network in the clear.
struct HttpAddress {
  bool tls = false;
  std::string host;
  int port = 0;
  std::string basePath;  // without a trailing '/'
  static bool Parse(const std::string& url, HttpAddress& out, std::string& error);
};

struct HttpAnswer {
  int status = 0;     // 0: no answer (no connection, a timeout, a broken reply); `error` says why
  std::string body;
  std::string error;
};

// One blocking HTTP/1.1 request on a connection of its own (TLS with the system's certificates and the host name
// checked, for https). Bodies are JSON. Meant for a worker thread; safe from several at once.
HttpAnswer HttpRequest(const HttpAddress& at, const std::string& method, const std::string& path,
                       const std::string& body, const std::vector<std::pair<std::string, std::string>>& headers,
                       int timeoutMilliseconds);

}  // namespace quill
