#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace server_testing {

// A quillory-server child process on a free loopback port.
class ServerProcess {
 public:
  ServerProcess() = default;
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;
  ~ServerProcess() { Stop(); }

  // Starts it with `args` and "--listen 127.0.0.1:0" and waits for it to serve; false with the reason.
  bool Start(const std::vector<std::string>& args, std::string* error);
  // Sends `signal` and waits for the process to end.
  void Stop(int signal = 15);
  pid_t pid() const { return pid_; }
  int port() const { return port_; }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

struct Answer {
  int status = 0;  // 0: no answer (refused, reset)
  nlohmann::json body;
};

// One request to 127.0.0.1:`port`; `token` empty sends no Authorization, else "Bearer <token>".
Answer Request(int port, const std::string& method, const std::string& path, const std::string& body = {},
               const std::string& authorization = {});

// The text of data/solutions/<level>.replay.
std::string Solution(const std::string& level);

// The PostgreSQL server the tests may use, from QUILLORY_TEST_POSTGRES ("postgresql://USER@HOST:PORT", no database);
// empty when there is none. FreshDatabase makes a new empty database there and returns its address.
std::string PostgresBase();
std::string FreshDatabase(const std::string& base);

}  // namespace server_testing
