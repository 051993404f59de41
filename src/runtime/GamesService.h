#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/Engine.h"
#include "runtime/Log.h"

namespace qr {

// How a client is set up, once, before its first call. A client without screens of its own (one that keeps its
// leaderboards itself, or talks to a web service) shows them through the game: it calls these instead.
struct GamesServiceConfig {
  bool debugLog = false;
  std::function<void(const std::string& board)> showLeaderboard;  // empty board: the overview of all boards
  std::function<void()> showAchievements;

  // Shows through the game's screen, or says in the log that `client` has none to show it on.
  void ShowLeaderboardThroughGame(const std::string& board, const std::string& client) const {
    if (showLeaderboard) showLeaderboard(board);
    else Log::Info(client + ": no screen to show the leaderboard " + (board.empty() ? std::string("overview") : board) + " on");
  }
  void ShowAchievementsThroughGame(const std::string& client) const {
    if (showAchievements) showAchievements();
    else Log::Info(client + ": no screen to show the achievements on");
  }
};

// One entry of a leaderboard, best first.
struct LeaderboardEntry {
  int rank = 0;  // 1 for the best
  int64_t playerId = 0;
  std::string name;
  int64_t score = 0;
};

struct LeaderboardPage {
  std::string board;
  std::vector<LeaderboardEntry> entries;   // the best, up to the number asked for
  std::optional<LeaderboardEntry> player;  // the signed-in player's own entry, when there is one
};

// The games service the game talks to: sign-in, score reports, leaderboards and achievements. Every call returns at
// once; its completion (with a success flag, and data where there is some) runs later on the main thread, from
// Poll, never from inside the call, so a client that waits on a network can implement it as it is. A client
// that is not signed in answers score, name and achievement calls with failure.
class IGamesServiceClient {
 public:
  using Done = std::function<void(bool ok)>;
  virtual ~IGamesServiceClient() = default;

  virtual void Initialize(const GamesServiceConfig& config) = 0;
  virtual void SetDebugLog(bool enabled) = 0;

  virtual void Authenticate(Done done) = 0;
  virtual void SignOut() = 0;
  virtual bool IsAuthenticated() const = 0;
  // The signed-in player's name ("" while signed out), and renaming them: their entries show the new name.
  virtual std::string PlayerName() const = 0;
  virtual void SetPlayerName(const std::string& name, Done done) = 0;

  // A score for a leaderboard; a board keeps each player's best.
  virtual void ReportScore(int64_t score, const std::string& board, Done done) = 0;
  virtual void LoadScores(const std::string& board, int maxEntries,
                          std::function<void(bool ok, const LeaderboardPage& page)> done) = 0;
  virtual void ShowLeaderboard(const std::string& board) = 0;  // empty: the overview
  virtual void ShowAchievements() = 0;
  virtual void ReportAchievement(const std::string& id, double percent, Done done) = 0;

  // Runs the completions that are due. The engine calls it once a frame, after the frame's updates.
  virtual void Poll() = 0;
};

// Holds an engine's games-service client and polls it every frame. Game code installs the client it wants (tests a
// scripted one); the system owns it from then on.
class GamesService : public EngineSystem {
 public:
  static GamesService* Of(const Engine& engine) { return engine.GetSystem<GamesService>(); }
  // The engine's system, added when it has none.
  static GamesService& In(Engine& engine) {
    if (GamesService* g = Of(engine)) return *g;
    return engine.AddSystem<GamesService>();
  }

  IGamesServiceClient* client() const { return client_.get(); }
  void SetClient(std::unique_ptr<IGamesServiceClient> client) { client_ = std::move(client); }

  void Frame() override {
    if (client_) client_->Poll();
  }

 private:
  std::unique_ptr<IGamesServiceClient> client_;
};

}  // namespace qr
