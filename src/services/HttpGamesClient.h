#pragma once

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "runtime/GamesService.h"
#include "services/HttpTransport.h"

namespace quill {

// The games service on quillory-server (docs/server.md): leaderboards that count a score only after playing its
// replay again. Behind the same interface as the local client; `quillory --leaderboard URL` installs it.
//
// Sign-in reuses the player this machine made on that server (its id and bearer token are kept in
// leaderboard-credentials.json beside the settings store, readable by the user only), or makes one. A score report
// sends the level's replay as the LevelInputRecorder kept it during play, with the build's version. Every request
// runs on the client's own thread; completions are queued and run on the main thread by Poll. A network failure,
// a refusal or a timeout completes as not successful (a refused score logs the server's reason).
//
// Boards are the controller's "leaderboard_level_<n>", level n of the level list; the server knows the level by
// its scene name.
class HttpGamesClient : public qr::IGamesServiceClient {
 public:
  // `credentialsFolder` empty: credentials live in memory only (tests, an engine without a settings file).
  HttpGamesClient(qr::Engine& engine, HttpAddress server, std::filesystem::path credentialsFolder);
  ~HttpGamesClient() override;
  HttpGamesClient(const HttpGamesClient&) = delete;
  HttpGamesClient& operator=(const HttpGamesClient&) = delete;

  // Installs the client for `url` into the engine, and the recorder it posts replays from. False with the reason
  // for an address it cannot use.
  static bool Install(qr::Engine& engine, const std::string& url, std::string& error);

  void Initialize(const qr::GamesServiceConfig& config) override { config_ = config; }
  void SetDebugLog(bool enabled) override { debug_ = enabled; }
  void Authenticate(Done done) override;
  void SignOut() override;
  bool IsAuthenticated() const override;
  std::string PlayerName() const override;
  void SetPlayerName(const std::string& name, Done done) override;
  void ReportScore(int64_t score, const std::string& board, Done done) override;
  void LoadScores(const std::string& board, int maxEntries,
                  std::function<void(bool, const qr::LeaderboardPage&)> done) override;
  void ShowLeaderboard(const std::string& board) override;
  void ShowAchievements() override;
  void ReportAchievement(const std::string& id, double percent, Done done) override;
  void Poll() override;

  // The place the last accepted score reached on its board (0 before any).
  int64_t lastRank() const { return lastRank_; }
  // Milliseconds one request may take, connection included.
  int timeoutMilliseconds = 15000;
  // Runs every queued request and its completion (tests; the game lets Poll run them frame by frame).
  void WaitForIdle();

 private:
  struct Credentials {
    int64_t id = 0;
    std::string token;
  };
  std::string Url() const;
  std::optional<Credentials> LoadCredentials() const;
  bool SaveCredentials(const Credentials& c) const;
  // `work` runs on the client's thread; the function it returns runs on the main thread at the next Poll.
  void Run(std::function<std::function<void()>()> work);
  std::string LevelOfBoard(const std::string& board) const;
  void WorkerLoop();

  qr::Engine& engine_;
  HttpAddress server_;
  std::filesystem::path credentialsFolder_;
  qr::GamesServiceConfig config_;
  bool debug_ = false;
  std::string version_;

  // Main thread only.
  bool signedIn_ = false;
  Credentials me_;
  std::string name_;
  int64_t lastRank_ = 0;
  mutable std::optional<Credentials> memoryCredentials_;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<std::function<void()>()>> jobs_;
  std::vector<std::function<void()>> done_;
  int busy_ = 0;
  bool stopping_ = false;
  std::thread worker_;
};

}  // namespace quill
