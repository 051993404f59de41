#pragma once

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "runtime/GamesService.h"

namespace quill {

// A games service for tests: each call's answer (success or failure) and how many polls (frames) it takes are
// scripted per kind of call, and every call is written down, so the sign-in and retry rules are tested through
// the real wrapper. Scores are kept in memory per board (each player's best), so reports can be read back.
class ScriptedGamesClient : public qr::IGamesServiceClient {
 public:
  enum class Call { Authenticate, ReportScore, SetPlayerName, LoadScores, ReportAchievement };
  struct Reply {
    bool ok = true;
    int delayPolls = 0;  // completes at the poll after this many more; -1: never completes
  };

  // The next calls of that kind answer with these, in order; then with `fallback`.
  void Script(Call call, std::vector<Reply> replies);
  Reply fallback;

  // Every call, in order: "Initialize", "SetDebugLog 1", "Authenticate", "SignOut", "ReportScore 120 board",
  // "LoadScores board", "ShowLeaderboard board" ("ShowLeaderboard " for the overview), "ShowAchievements",
  // "ReportAchievement id 100", "SetPlayerName name".
  std::vector<std::string> calls;
  int Count(const std::string& prefix) const;
  // Calls made but not completed yet.
  size_t inFlight() const { return pending_.size(); }

  void Initialize(const qr::GamesServiceConfig& config) override;
  void SetDebugLog(bool enabled) override { calls.push_back(std::string("SetDebugLog ") + (enabled ? "1" : "0")); }
  void Authenticate(Done done) override;
  void SignOut() override;
  bool IsAuthenticated() const override { return signedIn_; }
  std::string PlayerName() const override { return signedIn_ ? name_ : ""; }
  void SetPlayerName(const std::string& name, Done done) override;
  void ReportScore(int64_t score, const std::string& board, Done done) override;
  void LoadScores(const std::string& board, int maxEntries,
                  std::function<void(bool, const qr::LeaderboardPage&)> done) override;
  void ShowLeaderboard(const std::string& board) override;
  void ShowAchievements() override;
  void ReportAchievement(const std::string& id, double percent, Done done) override;
  void Poll() override;

  // Best score per board, by player name.
  std::map<std::string, std::map<std::string, int64_t>> boards;

 private:
  Reply Next(Call call);
  void Later(Reply r, std::function<void()> completion);
  struct Pending {
    int polls;
    std::function<void()> run;
  };
  std::map<Call, std::deque<Reply>> scripts_;
  std::vector<Pending> pending_;
  qr::GamesServiceConfig config_;
  bool signedIn_ = false;
  std::string name_ = "Tester";
};

}  // namespace quill
