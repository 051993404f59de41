#pragma once

#include <functional>
#include <string>
#include <vector>

#include "results/Singleton.h"
#include "runtime/Event.h"
#include "runtime/GamesService.h"

namespace quill {

// The leaderboard identifiers: one board per level of the level list (index 0 is "leaderboard_level_1"). The
// first three are named as the games service's console names them; the rest follow the same pattern.
struct GPGSIds {
  static constexpr const char* leaderboard_level_1 = "leaderboard_level_1";
  static constexpr const char* leaderboard_level_2 = "leaderboard_level_2";
  static constexpr const char* leaderboard_level_3 = "leaderboard_level_3";
  static std::string Leaderboard(int levelIndex) { return "leaderboard_level_" + std::to_string(levelIndex + 1); }
  // The level index a board stands for; -1 for the overview ("") and for any other name.
  static int LevelIndex(const std::string& board);
};

// The game's one wrapper around the games-service client (the engine's GamesService; the local SQLite client
// unless something else was installed first): signs in, automatically at the main menu with a bounded number of
// tries or on request, signs out, posts level scores and opens the leaderboard screens. Every operation writes its
// fixed log lines. Lives on an object that survives scene loads; a second copy removes itself.
//
// Sign-in: an automatic attempt (AutoRetry) counts against maxLoginTries per run; with 10, tries 1 to 11 reach the
// service and the twelfth request gives up (AutoLogin off, its action and the pending ones run at once). A failed
// automatic attempt tries again 30 seconds of real time later (a paused game still signs in); a manual attempt
// neither counts nor retries, and starting any attempt cancels a retry that was waiting. Success turns AutoLogin
// on, any failure off. Actions handed to Login (and to PostScore) are one pending set per kind: the first
// completion runs all of them and clears the set. Completions arrive on the main thread, after the frame's updates.
//
// Leaderboards: GetLeaderboard(levelIndex) is the board of that level of the level list; an index outside the list
// (or negative) falls back to the first level's board. ShowLeaderboardUI(-1) asks for the overview.
class GooglePlayController : public Singleton<GooglePlayController> {
 public:
  // ---- settings ----
  bool debug = false;
  int maxLoginTries = 10;

  // ---- state ----
  std::vector<std::function<void()>> OnLoginOnce;
  std::vector<std::function<void()>> OnScorePostedOnce;
  int loginTries = 0;
  bool isLoggedIn() const { return isLoggedIn_; }
  // How the last score report completed (false before any); set before the pending actions run, so an action
  // handed to PostScore can tell whether its score was kept.
  bool lastPostSucceeded = false;

  // Stored in the settings store under "AutoLogin": absent or above 0 reads true.
  bool AutoLogin() const;
  void SetAutoLogin(bool value);

  void Login(std::function<void()> onLogin = nullptr, bool AutoRetry = true);
  void Logout();
  void ShowAchievementsUI();
  void UnlockAchievement(const std::string& achievement, float progress = 100.0f,
                         std::function<void()> onComplete = nullptr);
  std::string GetLeaderboard(int levelIndex) const;
  void ShowLeaderboardUI(int levelIndex);
  void ShowLeaderboardUI(const std::string& leaderboard);
  void PostScore(int score, int levelIndex, std::function<void()> onPostComplete = nullptr);
  void PostScore(int score, const std::string& leaderboard, std::function<void()> onPostComplete = nullptr);

  // The signed-in player's name, and renaming them (the result screen's name field).
  std::string PlayerName() const;
  void SetPlayerName(const std::string& name, std::function<void(bool ok)> done = nullptr);
  // A level's board as the service keeps it, for the highscore screen.
  void LoadScores(int levelIndex, int maxEntries, std::function<void(bool, const qr::LeaderboardPage&)> done);

  // Raised when the service asks the game to show a leaderboard (the board's identifier; empty: the overview), and
  // the achievements; the game's own highscore screen listens.
  qr::Event<const std::string&> leaderboardScreenRequested;
  qr::Event<> achievementsScreenRequested;

  // Seconds of real time until the waiting automatic retry; negative when none waits.
  double retryIn() const;

  // Data bindings: a manual sign-in (as the menu's button does), the overview.
  void LoginFromButton() { Login(nullptr, false); }
  void ShowLeaderboardOverview() { ShowLeaderboardUI(-1); }

  void Update() override;

 protected:
  void OnAwake() override;

 private:
  qr::IGamesServiceClient* client() const;
  static void RunOnce(std::vector<std::function<void()>>& actions);
  bool isLoggedIn_ = false;
  double retryAt_ = -1;  // real time of the waiting automatic retry
};

}  // namespace quill
