/*
 * Keeps the sign-in state for the games service and passes scores, achievements and leaderboard
 * requests on to its client. OnAwake makes sure a client exists and gives it the callbacks that
 * turn its screen requests into events, so that later calls have something to reach. Login and
 * PostScore queue the caller's action, and the completion updates the state before it runs that
 * queue. Update starts the automatic retry once retryAt_ is reached. Callbacks that may outlive
 * the controller hold a Ref or look the instance up again.
 */
#include "results/GooglePlayController.h"

#include <string_view>

#include <nlohmann/json.hpp>

#include "flow/GInstance.h"
#include "results/LocalGamesClient.h"
#include "runtime/Handle.h"
#include "runtime/Log.h"

namespace quill {
namespace {

constexpr double kRetryDelay = 30;  // seconds of real time
constexpr const char* kAutoLoginKey = "AutoLogin";

// Adds "signedIn" to the run report while the engine has a controller.
class GamesServiceReport : public qr::EngineSystem {
 public:
  explicit GamesServiceReport(qr::Engine& engine) : engine_(engine) {}
  void AddToReport(nlohmann::json& report) override {
    if (GooglePlayController* c = GooglePlayController::instance(engine_)) report["signedIn"] = c->isLoggedIn();
  }

 private:
  qr::Engine& engine_;
};

}  // namespace

// Reverses Leaderboard by reading what follows the prefix as a number counted from 1:
// "leaderboard_level_12" reads 12 and returns 11. A bare prefix, a non-digit, zero or a leading
// zero gives -1, so each index has just one accepted spelling.
int GPGSIds::LevelIndex(const std::string& board) {
  static constexpr std::string_view prefix = "leaderboard_level_";
  if (board.size() <= prefix.size() || board.compare(0, prefix.size(), prefix) != 0) return -1;
  int n = 0;
  for (size_t i = prefix.size(); i < board.size(); ++i) {
    const char c = board[i];
    // Testing n before the multiplication keeps it within int: the largest n let through is
    // 100000, which becomes at most 1000009, and a further digit is then refused.
    if (c < '0' || c > '9' || n > 100000) return -1;
    n = n * 10 + (c - '0');
  }
  return n >= 1 && board[prefix.size()] != '0' ? n - 1 : -1;
}

void GooglePlayController::OnAwake() {
  qr::Engine& e = engine();
  if (!e.GetSystem<GamesServiceReport>()) e.AddSystem<GamesServiceReport>(e);
  qr::GamesService& service = qr::GamesService::In(e);
  if (!service.client()) service.SetClient(LocalGamesClient::ForEngine(e));
  qr::GamesServiceConfig config;
  config.debugLog = debug;
  // The client may hold these callbacks longer than this object lives; the Ref yields null once
  // the controller is gone, and a late request then does nothing.
  qr::Ref<GooglePlayController> self(this);
  config.showLeaderboard = [self](const std::string& board) {
    if (GooglePlayController* c = self.Get()) c->leaderboardScreenRequested.Invoke(board);
  };
  config.showAchievements = [self] {
    if (GooglePlayController* c = self.Get()) c->achievementsScreenRequested.Invoke();
  };
  service.client()->Initialize(config);
  service.client()->SetDebugLog(debug);
}

qr::IGamesServiceClient* GooglePlayController::client() const {
  qr::GamesService* s = qr::GamesService::Of(engine());
  return s ? s->client() : nullptr;
}

bool GooglePlayController::AutoLogin() const {
  const qr::Settings& s = engine().settings();
  return !s.HasKey(kAutoLoginKey) || s.GetInt(kAutoLoginKey, 0) > 0;
}

void GooglePlayController::SetAutoLogin(bool value) {
  qr::Settings& s = engine().settings();
  s.SetInt(kAutoLoginKey, value ? 1 : 0);
  s.Save();
}

void GooglePlayController::RunOnce(std::vector<std::function<void()>>& actions) {
  // Cleared before they run: an action that asks again (a leaderboard that signs in first) starts a new set.
  std::vector<std::function<void()>> run;
  // The loop walks a local vector, so an action that appends to the member cannot invalidate the
  // iteration.
  run.swap(actions);
  for (auto& a : run)
    if (a) a();
}

double GooglePlayController::retryIn() const {
  // The clamp matters between the moment a retry falls due and the next Update: the wait then
  // reads 0, not a negative number that would mean none is waiting.
  return retryAt_ < 0 ? -1 : std::max(0.0, retryAt_ - engine().time().RealTime());
}

void GooglePlayController::Update() {
  if (retryAt_ >= 0 && engine().time().RealTime() >= retryAt_) {
    retryAt_ = -1;
    Login();
  }
}

void GooglePlayController::Login(std::function<void()> onLogin, bool AutoRetry) {
  retryAt_ = -1;
  int t = loginTries;
  if (AutoRetry) {
    loginTries = t + 1;
    // t is the count before this request: with maxLoginTries at 10, a t of 10 still goes through
    // and is logged as try 11, while a t of 11 gives up without asking the service.
    if (t > maxLoginTries) {
      SetAutoLogin(false);
      if (onLogin) onLogin();
      RunOnce(OnLoginOnce);
      return;
    }
    t = t + 1;
  }
  qr::Log::Info("GooglePlayController: Logging in (Try " + std::to_string(t) + ")");
  // Queued before Authenticate is called, because done can run at once, as it does without a
  // client, and must find the action in the set.
  if (onLogin) OnLoginOnce.push_back(std::move(onLogin));
  qr::IGamesServiceClient* c = client();
  qr::Ref<GooglePlayController> self(this);
  auto done = [self, AutoRetry](bool ok) {
    GooglePlayController* me = self.Get();
    if (!me) return;
    qr::Log::Info(std::string("GooglePlayController: Authenticating ") + (ok ? " " : " Not ") + "Successful");
    me->isLoggedIn_ = ok;
    // A failed automatic attempt turns AutoLogin off and still sets retryAt_ below. Update looks
    // only at retryAt_, so the waiting retry goes ahead whatever the stored setting says.
    me->SetAutoLogin(ok);
    if (ok) me->retryAt_ = -1;  // signed in: a retry another failed attempt left waiting is not needed
    else if (AutoRetry) me->retryAt_ = me->engine().time().RealTime() + kRetryDelay;
    RunOnce(me->OnLoginOnce);
  };
  if (c) c->Authenticate(done);
  else done(false);
}

void GooglePlayController::Logout() {
  qr::Log::Info("GooglePlayController: Logging Out");
  SetAutoLogin(false);
  isLoggedIn_ = false;
  // A player who signed out is not signed back in behind their back by a retry still waiting.
  retryAt_ = -1;
  if (qr::IGamesServiceClient* c = client()) c->SignOut();
}

void GooglePlayController::ShowAchievementsUI() {
  if (isLoggedIn_) {
    qr::Log::Info("GooglePlayController: ShowAchievementsUI");
    if (qr::IGamesServiceClient* c = client()) c->ShowAchievements();
    return;
  }
  qr::Log::Info("GooglePlayController: ShowAchievementsUI aborted - Not logged in!");
  // This only signs the player in; no action is passed to open the achievements afterwards, unlike
  // in ShowLeaderboardUI.
  Login(nullptr, false);
}

void GooglePlayController::UnlockAchievement(const std::string& achievement, float progress,
                                             std::function<void()> onComplete) {
  qr::Log::Info("GooglePlayController: Unlocking Achievement " + achievement);
  if (!isLoggedIn_) {
    qr::Log::Info("GooglePlayController: UnlockAchievement aborted - Not logged in!");
    return;
  }
  qr::IGamesServiceClient* c = client();
  if (!c) return;
  c->ReportAchievement(achievement, static_cast<double>(progress), [achievement, onComplete](bool) {
    qr::Log::Info("GooglePlayController: Unlocked " + achievement);
    if (onComplete) onComplete();
  });
}

std::string GooglePlayController::GetLeaderboard(int levelIndex) const {
  // One board per level of the list; anything outside it is the first level's, as an unknown index always was.
  int levels = -1;
  // Without a game instance levels stays -1, which switches the upper check off: index 7 then
  // gives "leaderboard_level_8", while with a list of five levels it falls back to
  // "leaderboard_level_1".
  if (GInstance* gi = GInstance::Get(engine())) levels = static_cast<int>(gi->Scenes.size());
  if (levelIndex < 0 || (levels >= 0 && levelIndex >= levels)) levelIndex = 0;
  return GPGSIds::Leaderboard(levelIndex);
}

void GooglePlayController::ShowLeaderboardUI(int levelIndex) {
  // A negative index is caught here because GetLeaderboard would turn it into the first level's
  // board; the empty name asks for the overview.
  ShowLeaderboardUI(levelIndex < 0 ? std::string() : GetLeaderboard(levelIndex));
}

void GooglePlayController::ShowLeaderboardUI(const std::string& leaderboard) {
  qr::Log::Info("Try to open leaderboard: " + (leaderboard.empty() ? std::string("All") : leaderboard));
  if (isLoggedIn_) {
    qr::Log::Info("GooglePlayController: ShowLeaderboardUI");
    if (qr::IGamesServiceClient* c = client()) c->ShowLeaderboard(leaderboard);
    return;
  }
  qr::Log::Info("GooglePlayController: ShowLeaderboardUI - Not logged in! Try logging in...");
  // The action keeps the engine and looks the controller up when it runs, so it does not depend on
  // this object still existing.
  qr::Engine* e = &engine();
  Login(
      [e, leaderboard] {
        // The board opens only if the sign-in worked; a failed one leaves the player where they were.
        if (GooglePlayController* c = instance(*e); c && c->isLoggedIn()) c->ShowLeaderboardUI(leaderboard);
      },
      false);
}

void GooglePlayController::PostScore(int score, int levelIndex, std::function<void()> onPostComplete) {
  PostScore(score, GetLeaderboard(levelIndex), std::move(onPostComplete));
}

void GooglePlayController::PostScore(int score, const std::string& leaderboard, std::function<void()> onPostComplete) {
  if (!isLoggedIn_) {
    qr::Log::Info("GooglePlayController: Don't post score. User isn't logged in.");
    return;
  }
  if (onPostComplete) OnScorePostedOnce.push_back(std::move(onPostComplete));
  qr::Log::Info("GooglePlayController: Trying to post score");
  qr::Ref<GooglePlayController> self(this);
  auto done = [self](bool ok) {
    GooglePlayController* me = self.Get();
    if (!me) return;
    qr::Log::Info(std::string("GooglePlayController: Posting Score ") + (ok ? "" : "Not ") + "Successful");
    me->lastPostSucceeded = ok;
    RunOnce(me->OnScorePostedOnce);
  };
  if (qr::IGamesServiceClient* c = client()) c->ReportScore(score, leaderboard, done);
  else done(false);
}

std::string GooglePlayController::PlayerName() const {
  qr::IGamesServiceClient* c = client();
  return c && isLoggedIn_ ? c->PlayerName() : "";
}

void GooglePlayController::SetPlayerName(const std::string& name, std::function<void(bool)> done) {
  qr::IGamesServiceClient* c = client();
  if (!c || !isLoggedIn_) {
    if (done) done(false);
    return;
  }
  c->SetPlayerName(name, [done](bool ok) {
    if (done) done(ok);
  });
}

void GooglePlayController::LoadScores(int levelIndex, int maxEntries,
                                      std::function<void(bool, const qr::LeaderboardPage&)> done) {
  qr::IGamesServiceClient* c = client();
  if (!c) {
    // Without a client the answer comes within this call, with false and an empty page that still
    // names the board.
    if (done) done(false, qr::LeaderboardPage{GetLeaderboard(levelIndex), {}, {}});
    return;
  }
  c->LoadScores(GetLeaderboard(levelIndex), maxEntries, std::move(done));
}

}  // namespace quill
