#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "runtime/Json.h"
#include "server/Storage.h"
#include "server/VerifierPool.h"
#include "server/Verify.h"

namespace httplib {
class Server;
}

namespace quill {

struct ServerLimits {
  size_t maxBody = 512 * 1024;    // bytes of a request body
  size_t maxReplay = 256 * 1024;  // bytes of a replay inside it
  double postsPerSecond = 1;      // score posts per token: the rate the bucket refills at
  double postBurst = 10;          // and how many may come at once
  int maxPageRows = 100;          // rows a leaderboard read may ask for
};

// The HTTP API of the leaderboards (docs/server.md): players, verified scores and leaderboard pages, every reply
// JSON and every error {"error": CODE, "message": TEXT} with a stable CODE. Stateless apart from its database and
// the per-token rate buckets, which are per process.
class ScoreServer {
 public:
  ScoreServer(Storage& storage, VerifierPool& verifier, GameFacts facts, ServerLimits limits);
  ~ScoreServer();

  // Binds `host`:`port` (0: any free port); the port bound, or -1.
  int Bind(const std::string& host, int port);
  // Serves until Stop; `threads` connections are served at once (one thread each, keep-alive included).
  bool Serve(int threads);
  void Stop();

 private:
  struct Reply {
    int status = 200;
    qr::Json body;
  };
  void Routes();
  Reply CreatePlayer(const std::string& body);
  Reply PostScore(const std::string& authorization, const std::string& body);
  Reply Me(const std::string& authorization, const std::string* rename);
  // The player a request's Authorization header names, or the 401 reply.
  std::optional<int64_t> Authorize(const std::string& authorization, std::string* tokenHash, Reply& refusal);
  Reply ReadBoard(const std::string& level, const std::string& offset, const std::string& limit);
  Reply ReadAround(const std::string& level, const std::string& player, const std::string& limit);
  bool TakeToken(const std::string& tokenHash);
  bool KnownLevel(const std::string& level) const;

  Storage& storage_;
  VerifierPool& verifier_;
  GameFacts facts_;
  ServerLimits limits_;
  std::unique_ptr<httplib::Server> http_;
  int listenSocket_ = -1;  // the socket the library bound, so its queue of waiting connections can be widened
  struct Bucket {
    double tokens = 0;
    std::chrono::steady_clock::time_point at;
  };
  std::mutex bucketsMutex_;
  std::unordered_map<std::string, Bucket> buckets_;
};

// The idempotency key of a submission: a hash of who sent which replay for which level (not of the score claimed).
std::string SubmissionKey(int64_t player, const std::string& level, const std::string& replay);

// The whole program: `quillory-server [options]`; returns the exit status.
int RunServer(int argc, char** argv);

}  // namespace quill
