#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "runtime/GamesService.h"

struct sqlite3;

namespace quill {

// The games service of this desktop game: every leaderboard kept in SQLite in the player's data folder
// (leaderboards.db beside settings.db), so a player's scores and places are still there after a restart.
//
// Signing in is a local player profile: the first sign-in creates it (named "Player" until renamed), later ones
// take it up again; signing out leaves it and its entries in place. A board keeps each player's best score; equal
// scores rank by who reached them first. Every write is one BEGIN IMMEDIATE ... COMMIT transaction in WAL mode, so
// a kill at any moment leaves either the state before the report or the state after it, never a mix, and a
// completed report is never lost to a kill or a crash (a power cut could take back the last ones: commits are not
// synced one by one, see the constructor). Every SQLite result is checked; a failed write rolls back and completes
// with failure, with an error line in the log. Achievements are kept the same way (the best progress per id).
//
// The work is done in the call, on the main thread (a report commits in about 0.1 ms, see bench/results);
// completions wait for the next Poll, as a networked client's would.
class LocalGamesClient : public qr::IGamesServiceClient {
 public:
  // Opens (creating when missing) <folder>/leaderboards.db; an empty folder keeps everything in memory (tests).
  explicit LocalGamesClient(std::filesystem::path folder);
  ~LocalGamesClient() override;
  LocalGamesClient(const LocalGamesClient&) = delete;
  LocalGamesClient& operator=(const LocalGamesClient&) = delete;

  // The store of the engine's player: in the settings store's folder, or in memory when the settings are.
  static std::unique_ptr<LocalGamesClient> ForEngine(qr::Engine& engine);

  void Initialize(const qr::GamesServiceConfig& config) override;
  void SetDebugLog(bool enabled) override { debug_ = enabled; }
  void Authenticate(Done done) override;
  void SignOut() override { profile_ = 0; }
  bool IsAuthenticated() const override { return profile_ != 0; }
  std::string PlayerName() const override;
  void SetPlayerName(const std::string& name, Done done) override;
  void ReportScore(int64_t score, const std::string& board, Done done) override;
  void LoadScores(const std::string& board, int maxEntries,
                  std::function<void(bool, const qr::LeaderboardPage&)> done) override;
  void ShowLeaderboard(const std::string& board) override;
  void ShowAchievements() override;
  void ReportAchievement(const std::string& id, double percent, Done done) override;
  void Poll() override;

  const std::filesystem::path& file() const { return file_; }
  bool open() const { return db_ != nullptr; }

  // For the kill tests: called at each step of a score report ("begun", "written", "committed").
  std::function<void(const char* step)> stepHook;

 private:
  bool Exec(const char* sql, const char* what);
  bool Fail(const char* what);
  void Later(std::function<void()> completion) { pending_.push_back(std::move(completion)); }
  std::filesystem::path file_;
  sqlite3* db_ = nullptr;
  qr::GamesServiceConfig config_;
  bool debug_ = false;
  int64_t profile_ = 0;
  std::vector<std::function<void()>> pending_;
};

}  // namespace quill
