/*
 * Makes one HTTP/1.1 request over a fresh socket, plain or with TLS, and collects the answer until
 * the server closes. HttpAddress::Parse turns a URL into host, port and base path; HttpRequest
 * opens a Connection to it, writes the request, reads everything and splits head from body. The
 * status is set only after all checks have passed, so each earlier return leaves just a reason in
 * the error. The TLS function table and context are shared by all connections and filled at first
 * use, the table before the context.
 */
#include "services/HttpTransport.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include "runtime/SharedLibrary.h"

namespace quill {

namespace {

constexpr size_t kMaxAnswer = 8u << 20;

bool Loopback(const std::string& host) { return host == "localhost" || host == "::1" || host.rfind("127.", 0) == 0; }

// OpenSSL is opened at the first HTTPS request, not at program start: libssl and libcrypto are large to load and
// relocate, and most runs (every headless level, every test) never reach an online leaderboard.
#define QUILL_TLS_FUNCTIONS(X)                                                                                        \
  X(, TLS_client_method) X(, SSL_CTX_new) X(, SSL_CTX_ctrl) X(, SSL_CTX_set_default_verify_paths)                    \
  X(, SSL_CTX_set_verify) X(, SSL_new) X(, SSL_free) X(, SSL_set_fd) X(, SSL_ctrl) X(, SSL_set1_host)                \
  X(, SSL_connect) X(, SSL_shutdown) X(, SSL_write) X(, SSL_read) X(, SSL_get_error) X(, ERR_get_error)               \
  X(, ERR_error_string_n)
// The one list above drives both these fields and Bind, so a function added to it is declared and
// bound together.
struct TlsFunctions {
  QUILL_TLS_FUNCTIONS(QR_DECLARE_FUNCTION)
};
TlsFunctions tls;

bool Bind(const qr::SharedLibrary& library, TlsFunctions& table, std::string& error) {
  return true QUILL_TLS_FUNCTIONS(QR_BIND_FUNCTION);
}

bool LoadTls(std::string& error) {
  static qr::LoadOnce once;
  return once.Run(
      [](std::string& failure) {
        // Static, so the library stays open after this lambda returns and the pointers in the
        // table remain usable.
        static qr::SharedLibrary library;  // libcrypto comes with it
        // Bound into a local table first: the shared one is assigned only when every function was
        // found, never half filled.
        TlsFunctions table;
        if (!library.Open({"libssl.so.3", "libssl.so"}, failure) || !Bind(library, table, failure)) return false;
        tls = table;
        return true;
      },
      error);
}

// Call only after LoadTls has succeeded, since building the context goes through the table. It is
// built once and kept for the life of the process; a failed creation is kept too, as null, which
// Open checks.
SSL_CTX* TlsContext() {
  static SSL_CTX* ctx = [] {
    SSL_CTX* c = tls.SSL_CTX_new(tls.TLS_client_method());
    if (c) {
      tls.SSL_CTX_ctrl(c, SSL_CTRL_SET_MIN_PROTO_VERSION, TLS1_2_VERSION, nullptr);  // SSL_CTX_set_min_proto_version
      tls.SSL_CTX_set_default_verify_paths(c);
      // With the system's certificate authorities loaded above, this makes the handshake fail when
      // the server's certificate does not lead to one of them.
      tls.SSL_CTX_set_verify(c, SSL_VERIFY_PEER, nullptr);
    }
    return c;
  }();
  return ctx;
}

// A connected socket, plain or with TLS over it.
class Connection {
 public:
  // Also cleans up after an Open that failed halfway, which is why Open can simply return. TLS
  // goes first because its shutdown message still needs the socket, and SSL_free does not close a
  // descriptor given by SSL_set_fd.
  ~Connection() {
    if (ssl_) {
      tls.SSL_shutdown(ssl_);
      tls.SSL_free(ssl_);
    }
    if (fd_ >= 0) close(fd_);
  }

  // Tries the found addresses in order and keeps the first that connects. The error may still hold
  // an earlier address's failure when a later one succeeds, so go by the return value.
  bool Open(const HttpAddress& at, int timeoutMs, std::string& error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string port = std::to_string(at.port);
    if (const int rc = getaddrinfo(at.host.c_str(), port.c_str(), &hints, &found); rc != 0) {
      error = "cannot find " + at.host + ": " + gai_strerror(rc);
      return false;
    }
    std::unique_ptr<addrinfo, void (*)(addrinfo*)> hold(found, freeaddrinfo);
    // Splits milliseconds into seconds and microseconds: 1500 gives 1 and 500000.
    timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    for (addrinfo* a = found; a; a = a->ai_next) {
      const int fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
      if (fd < 0) continue;
      // On Linux the send timeout bounds connect too.
      setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
      setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
      if (connect(fd, a->ai_addr, a->ai_addrlen) == 0) {
        fd_ = fd;
        break;
      }
      error = "cannot connect to " + at.host + ":" + port + ": " + std::strerror(errno);
      close(fd);
    }
    if (fd_ < 0) return false;
    const int one = 1;
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (!at.tls) return true;
    if (std::string why; !LoadTls(why)) {
      error = "TLS is not available: " + why;
      return false;
    }
    SSL_CTX* ctx = TlsContext();
    if (!ctx || !(ssl_ = tls.SSL_new(ctx))) return Tls("TLS is not available", error);
    tls.SSL_set_fd(ssl_, fd_);
    // SSL_set_tlsext_host_name
    tls.SSL_ctrl(ssl_, SSL_CTRL_SET_TLSEXT_HOSTNAME, TLSEXT_NAMETYPE_host_name, const_cast<char*>(at.host.c_str()));
    // Ties the certificate to this host name. Without it the handshake would accept a valid
    // certificate issued for some other host.
    tls.SSL_set1_host(ssl_, at.host.c_str());
    if (tls.SSL_connect(ssl_) != 1) return Tls("TLS handshake with " + at.host + " failed", error);
    return true;
  }

  bool Write(const std::string& data) {
    size_t sent = 0;
    while (sent < data.size()) {
      // One call may take only part of the data, hence the loop. MSG_NOSIGNAL turns a connection
      // closed by the peer into an error return instead of a SIGPIPE, which would end the process
      // by default.
      const int n = ssl_ ? tls.SSL_write(ssl_, data.data() + sent, static_cast<int>(data.size() - sent))
                         : static_cast<int>(send(fd_, data.data() + sent, data.size() - sent, MSG_NOSIGNAL));
      if (n < 0 && !ssl_ && errno == EINTR) continue;
      if (n <= 0) return false;
      sent += static_cast<size_t>(n);
    }
    return true;
  }

  // Reads until the server closes (every request asks it to); false on a timeout or an error.
  bool ReadAll(std::string& out) {
    char buf[16384];
    while (true) {
      const int n = ssl_ ? tls.SSL_read(ssl_, buf, sizeof buf) : static_cast<int>(read(fd_, buf, sizeof buf));
      if (n < 0 && !ssl_ && errno == EINTR) continue;
      if (n == 0) return true;
      if (n < 0) return ssl_ && tls.SSL_get_error(ssl_, n) == SSL_ERROR_ZERO_RETURN;
      out.append(buf, static_cast<size_t>(n));
      // Checked after each append, so the text can pass the limit by at most one buffer before
      // reading stops.
      if (out.size() > kMaxAnswer) return false;
    }
  }

 private:
  // Returns false in every case so that Open can fail in one statement. The reason is the oldest
  // entry in OpenSSL's error queue, left out when the queue is empty.
  bool Tls(const std::string& what, std::string& error) {
    const unsigned long e = tls.ERR_get_error();
    char reason[256] = "";
    if (e) tls.ERR_error_string_n(e, reason, sizeof reason);
    error = what + (e ? std::string(": ") + reason : std::string());
    return false;
  }
  int fd_ = -1;
  SSL* ssl_ = nullptr;
};

}  // namespace

// Works on a local copy, so a refused address leaves out as it was.
bool HttpAddress::Parse(const std::string& url, HttpAddress& out, std::string& error) {
  HttpAddress a;
  std::string rest;
  if (url.rfind("https://", 0) == 0) {
    a.tls = true;
    rest = url.substr(8);
  } else if (url.rfind("http://", 0) == 0) {
    rest = url.substr(7);
  } else {
    error = "expected an http:// or https:// address";
    return false;
  }
  const size_t slash = rest.find('/');
  // "localhost:8080/api/" splits into "localhost:8080" and "/api"; the trailing slashes go because
  // request paths bring their own leading one.
  std::string hostPort = rest.substr(0, slash);
  a.basePath = slash == std::string::npos ? "" : rest.substr(slash);
  while (!a.basePath.empty() && a.basePath.back() == '/') a.basePath.pop_back();
  a.port = a.tls ? 443 : 80;
  if (!hostPort.empty() && hostPort.front() == '[') {
    const size_t close = hostPort.find(']');
    if (close == std::string::npos) {
      error = "an IPv6 address needs its closing ']'";
      return false;
    }
    a.host = hostPort.substr(1, close - 1);
    hostPort = hostPort.substr(close + 1);
    if (!hostPort.empty() && hostPort.front() != ':') {
      error = "unexpected text after the host";
      return false;
    }
    hostPort = hostPort.empty() ? "" : hostPort.substr(1);
    if (!hostPort.empty()) hostPort = ":" + hostPort;
    // The colons of an IPv6 host would confuse the port search below, so empty brackets take its
    // place: "[::1]:8080" has given host "::1" and becomes "[]:8080".
    hostPort = "[]" + hostPort;
  }
  const size_t colon = hostPort.rfind(':');
  if (a.host.empty()) a.host = hostPort.substr(0, colon);
  if (colon != std::string::npos) {
    const std::string port = hostPort.substr(colon + 1);
    // The length and digit tests come first so that stoi cannot throw; 99999 passes them and fails
    // the range.
    if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos ||
        std::stoi(port) < 1 || std::stoi(port) > 65535) {
      error = "the port must be a number from 1 to 65535";
      return false;
    }
    a.port = std::stoi(port);
  }
  // A line break or space here would otherwise end up inside the Host header that HttpRequest
  // builds from this text.
  if (a.host.empty() || a.host.find_first_of(" \t\r\n/?#@") != std::string::npos) {
    error = "no usable host name";
    return false;
  }
  if (!a.tls && !Loopback(a.host)) {
    error = "plain http is only for this machine (127.0.0.1, localhost); use https:// for " + a.host;
    return false;
  }
  out = a;
  return true;
}

HttpAnswer HttpRequest(const HttpAddress& at, const std::string& method, const std::string& path,
                       const std::string& body, const std::vector<std::pair<std::string, std::string>>& headers,
                       int timeoutMilliseconds) {
  HttpAnswer answer;
  Connection c;
  if (!c.Open(at, timeoutMilliseconds, answer.error)) return answer;
  const bool ipv6 = at.host.find(':') != std::string::npos;
  // Parse took the brackets off an IPv6 host, and the Host header needs them back. "Connection:
  // close" is what lets ReadAll take the end of the stream as the end of the answer.
  std::string request = method + " " + at.basePath + path + " HTTP/1.1\r\nHost: " + (ipv6 ? "[" + at.host + "]" : at.host) +
                        ":" + std::to_string(at.port) + "\r\nConnection: close\r\nAccept: application/json\r\n";
  for (const auto& [name, value] : headers) request += name + ": " + value + "\r\n";
  if (method != "GET")
    request += "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
  request += "\r\n";
  if (method != "GET") request += body;
  std::string raw;
  if (!c.Write(request) || !c.ReadAll(raw)) {
    answer.error = "no complete answer from " + at.host;
    return answer;
  }
  const size_t headEnd = raw.find("\r\n\r\n");
  int status = 0;
  // The prefix is nine characters long, so the number is read from offset 9: "HTTP/1.1 200 OK"
  // gives 200. An answer in another protocol version is refused.
  if (headEnd == std::string::npos || raw.compare(0, 9, "HTTP/1.1 ") != 0 ||
      (status = std::atoi(raw.c_str() + 9)) < 100 || status > 599) {
    answer.error = "not an HTTP answer from " + at.host;
    return answer;
  }
  // With "Connection: close" the body is whatever follows the head; a chunked body is not one this client asked for.
  std::string head = raw.substr(0, headEnd);
  // Header names may come in any case, so the head is lowered before the search; the body is cut
  // from the untouched text.
  for (char& ch : head) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  if (head.find("transfer-encoding: chunked") != std::string::npos) {
    answer.error = "a chunked answer from " + at.host;
    return answer;
  }
  answer.status = status;
  answer.body = raw.substr(headEnd + 4);
  return answer;
}

}  // namespace quill
