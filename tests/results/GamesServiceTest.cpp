// The games-service wrapper driven through a scripted client: the automatic sign-in's count, give-up and 30 s
// retry, manual attempts, AutoLogin in the settings store, the one pending set of actions per kind, leaderboards
// that sign in first, posting, and the log lines each operation writes.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "flow/GInstance.h"
#include "results/GooglePlayController.h"
#include "results/ScriptedGamesClient.h"
#include "runtime/Handle.h"
#include "runtime/Log.h"
#include "support/TestSupport.h"

using namespace quill;
using qr::LogCapture;
using qr::LogLevel;
using Reply = ScriptedGamesClient::Reply;
using Call = ScriptedGamesClient::Call;

namespace {

// Puts a scripted client behind a real engine and controller. The two raw pointers are borrowed:
// the service owns the client and the engine owns the component, so neither may be used once the
// engine is gone. As a member, the log is constructed before the constructor body runs, so it is
// already capturing when the component is added.
struct ServiceStage {
  std::unique_ptr<qr::Engine> engine = testing_support::MakeEngine();
  ScriptedGamesClient* client = nullptr;
  GooglePlayController* games = nullptr;
  LogCapture log;
  ServiceStage() {
    engine->LoadSceneNow(testing_support::CompileScene(*engine, R"({"format":1,"objects":[]})"));
    auto scripted = std::make_unique<ScriptedGamesClient>();
    client = scripted.get();
    // The raw pointer has to be taken before this move, which leaves the unique_ptr empty. The
    // client goes in before the component is added, so the component's setup reaches the script
    // and not the engine's default client.
    qr::GamesService::In(*engine).SetClient(std::move(scripted));
    games = engine->CreateObject("Games")->AddComponent<GooglePlayController>();
  }
  // Answers from the client are delivered while frames run, so a test has to step at least once
  // between a request and its result.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine->Frame();
  }
  int Lines(const std::string& text) const { return log.Count(LogLevel::Info, text); }
};

// 1500 frames of 0.02 s make 30 s. Tests step a little less or more than this to land on either
// side of the retry.
constexpr int kThirtySeconds = 1500;  // headless frames of 0.02 s of real time

TEST(GooglePlayController, ElevenAutomaticAttemptsThenGiveUp) {
  ServiceStage s;
  // The fallback answers calls that have no scripted reply left. The first value is success and
  // the second is how many extra frames the answer waits, so {false, 0} fails on the next frame.
  s.client->fallback = {false, 0};
  int menuCallbacks = 0;
  s.games->Login([&] { ++menuCallbacks; }, true);
  s.Frames(1);
  EXPECT_EQ(s.client->Count("Authenticate"), 1);
  EXPECT_EQ(menuCallbacks, 1) << "the menu hears of the failed first try";
  EXPECT_EQ(s.Lines("GooglePlayController: Authenticating  Not Successful"), 1);

  // The retry waits 30 seconds of real time.
  s.Frames(kThirtySeconds - 10);
  // 1490 frames are 29.8 s, just short of the wait. The 20 that follow add 0.4 s and cross it.
  EXPECT_EQ(s.client->Count("Authenticate"), 1);
  s.Frames(20);
  EXPECT_EQ(s.client->Count("Authenticate"), 2);

  // After two attempts, nine more and the request that gives up need ten waits, about 15,000
  // frames. The 18,000 run here leave room to show that nothing follows.
  s.Frames(kThirtySeconds * 12);
  EXPECT_EQ(s.client->Count("Authenticate"), 11) << "tries 1 to 11 reach the service";
  for (int t = 1; t <= 11; ++t) EXPECT_EQ(s.Lines("GooglePlayController: Logging in (Try " + std::to_string(t) + ")"), 1) << t;
  EXPECT_EQ(s.Lines("GooglePlayController: Logging in (Try 12)"), 0);
  // The counter goes up before the limit is checked, so it ends one above the number of attempts
  // that reached the service.
  EXPECT_EQ(s.games->loginTries, 12) << "the twelfth request counted, and gave up";
  EXPECT_FALSE(s.games->AutoLogin());
  EXPECT_EQ(s.engine->settings().GetInt("AutoLogin", -1), 0);
  EXPECT_LT(s.games->retryIn(), 0) << "nothing waits any more";

  // Later automatic requests give up at once and run their action without asking the service.
  int late = 0;
  // This action runs inside the call, with no frame stepped, because giving up needs no answer
  // from the client.
  s.games->Login([&] { ++late; }, true);
  EXPECT_EQ(late, 1);
  EXPECT_EQ(s.client->Count("Authenticate"), 11);
  // The menu's action was used up by the first failure. Neither the ten retries nor the give-up
  // ran it again.
  EXPECT_EQ(menuCallbacks, 1);
}

TEST(GooglePlayController, TheGiveUpRunsThePendingActionsToo) {
  ServiceStage s;
  // A limit of 0 still lets one attempt through. The second request is the one that goes past it.
  s.games->maxLoginTries = 0;
  // A delay of -1 means no completion at all, which keeps the first action pending until the
  // give-up takes it.
  s.client->Script(Call::Authenticate, {{false, -1}});  // the first attempt never answers
  int first = 0, second = 0;
  s.games->Login([&] { ++first; }, true);  // try 1, in flight
  s.games->Login([&] { ++second; }, true);  // the second request is past the limit: gives up now
  EXPECT_EQ(first, 1) << "the pending action runs with the give-up";
  EXPECT_EQ(second, 1);
  EXPECT_EQ(s.client->Count("Authenticate"), 1);
  // The set is emptied as it runs, so a late answer to the first attempt would find nothing left
  // to run twice.
  EXPECT_TRUE(s.games->OnLoginOnce.empty());
}

TEST(GooglePlayController, ManualAttemptsNeitherCountNorRetry) {
  ServiceStage s;
  s.client->fallback = {false, 0};
  for (int i = 0; i < 3; ++i) {
    s.games->Login(nullptr, false);
    s.Frames(1);
  }
  EXPECT_EQ(s.Lines("GooglePlayController: Logging in (Try 0)"), 3) << "each logs the count, which stays 0";
  EXPECT_EQ(s.games->loginTries, 0);
  // A negative retryIn means that no retry is waiting. Otherwise it holds the seconds left.
  EXPECT_LT(s.games->retryIn(), 0);
  s.Frames(kThirtySeconds * 2);
  EXPECT_EQ(s.client->Count("Authenticate"), 3) << "no retry after a manual attempt";
  EXPECT_FALSE(s.games->AutoLogin()) << "a failed attempt of any kind turns automatic sign-in off";

  // A manual attempt also cancels an automatic retry that was waiting.
  s.games->Login(nullptr, true);
  s.Frames(1);
  // One frame after the failure almost the whole 30 s remains, which proves a retry really is
  // waiting before the next call cancels it.
  EXPECT_GT(s.games->retryIn(), 29);
  s.games->Login(nullptr, false);
  // The wait is dropped as soon as the manual call is made, before its answer is known.
  EXPECT_LT(s.games->retryIn(), 0);
  s.Frames(kThirtySeconds * 2);
  // Three manual attempts, one automatic and one more manual make five. A surviving retry would
  // have made a sixth within these 60 s.
  EXPECT_EQ(s.client->Count("Authenticate"), 5);
}

TEST(GooglePlayController, SuccessTurnsAutoLoginOnAndLogoutOff) {
  ServiceStage s;
  EXPECT_FALSE(s.engine->settings().HasKey("AutoLogin"));
  EXPECT_TRUE(s.games->AutoLogin()) << "first run: no key reads true";
  s.engine->settings().SetInt("AutoLogin", 0);
  EXPECT_FALSE(s.games->AutoLogin());
  // The setting is read as zero or non-zero, so a stored 3 counts as on. A completed sign-in
  // writes exactly 1.
  s.engine->settings().SetInt("AutoLogin", 3);
  EXPECT_TRUE(s.games->AutoLogin());

  s.games->Login(nullptr, false);
  EXPECT_FALSE(s.games->isLoggedIn()) << "completions come later, not inside the call";
  s.Frames(1);
  EXPECT_TRUE(s.games->isLoggedIn());
  EXPECT_EQ(s.Lines("GooglePlayController: Authenticating  Successful"), 1);
  EXPECT_EQ(s.engine->settings().GetInt("AutoLogin", -1), 1);
  EXPECT_EQ(s.engine->BuildReport()["signedIn"], true);

  s.games->Logout();
  EXPECT_FALSE(s.games->isLoggedIn());
  // Logging out writes 0 and does not remove the key, because a missing key would read as true and
  // allow automatic sign-in again.
  EXPECT_EQ(s.engine->settings().GetInt("AutoLogin", -1), 0);
  EXPECT_EQ(s.Lines("GooglePlayController: Logging Out"), 1);
  EXPECT_EQ(s.client->Count("SignOut"), 1);
  EXPECT_EQ(s.engine->BuildReport()["signedIn"], false);
}

TEST(GooglePlayController, LogoutCancelsAWaitingRetry) {
  ServiceStage s;
  // The second reply would succeed, so a retry that outlived the logout would sign the player in
  // and not merely fail unnoticed.
  s.client->Script(Call::Authenticate, {{false, 0}, {true, 1}});
  s.games->Login(nullptr, true);  // fails: a retry waits
  s.Frames(1);
  s.games->Logout();
  s.Frames(kThirtySeconds * 2);
  EXPECT_EQ(s.client->Count("Authenticate"), 1) << "a player who signed out is not signed back in";
}

TEST(GooglePlayController, ALeaderboardWhileSignedOutSignsInOnceAndOpensOnlyOnSuccess) {
  for (bool ok : {true, false}) {
    ServiceStage s;
    std::vector<std::string> shown;
    s.games->leaderboardScreenRequested.AddListener([&](const std::string& b) { shown.push_back(b); });
    // With a delay of 2 the answer arrives on the third frame: the two frames below must show
    // nothing, and the one after them brings the result.
    s.client->Script(Call::Authenticate, {{ok, 2}});
    // Board names count from one, so level index 1 gives leaderboard_level_2.
    s.games->ShowLeaderboardUI(1);
    EXPECT_EQ(s.Lines("Try to open leaderboard: leaderboard_level_2"), 1);
    EXPECT_EQ(s.Lines("GooglePlayController: ShowLeaderboardUI - Not logged in! Try logging in..."), 1);
    EXPECT_EQ(s.Lines("GooglePlayController: Logging in (Try 0)"), 1) << "one manual attempt";
    s.Frames(2);
    EXPECT_TRUE(shown.empty()) << "nothing opens before the sign-in answers";
    s.Frames(1);
    EXPECT_EQ(s.client->Count("Authenticate"), 1);
    if (ok) {
      EXPECT_EQ(s.client->Count("ShowLeaderboard leaderboard_level_2"), 1);
      // The event carries the board's name to whichever screen is listening, alongside the call
      // made to the client itself.
      EXPECT_EQ(shown, (std::vector<std::string>{"leaderboard_level_2"}));
      EXPECT_EQ(s.Lines("GooglePlayController: ShowLeaderboardUI"), 1);
    } else {
      EXPECT_EQ(s.client->Count("ShowLeaderboard"), 0);
      EXPECT_TRUE(shown.empty());
      // 60 s is twice the retry wait, so a retry started by the failed manual attempt would show
      // up in the count.
      s.Frames(kThirtySeconds * 2);
      EXPECT_EQ(s.client->Count("Authenticate"), 1) << "and no retry";
    }
  }
}

TEST(GooglePlayController, TheOverviewAndOneBoard) {
  ServiceStage s;
  s.games->Login(nullptr, false);
  s.Frames(1);
  // An index of -1 asks for the overview of all boards. It is not turned into the first level's
  // board, as GetLeaderboard does with negative indexes.
  s.games->ShowLeaderboardUI(-1);
  EXPECT_EQ(s.Lines("Try to open leaderboard: All"), 1);
  s.games->ShowLeaderboardUI(0);
  EXPECT_EQ(s.Lines("Try to open leaderboard: leaderboard_level_1"), 1);
  // Count also matches part of a recorded call. The trailing space finds both calls, while the
  // longer text below finds one, showing that the overview was requested without a board name.
  EXPECT_EQ(s.client->Count("ShowLeaderboard "), 2);
  EXPECT_EQ(s.client->calls.back(), "ShowLeaderboard leaderboard_level_1");
  EXPECT_EQ(s.client->Count("ShowLeaderboard leaderboard"), 1);
}

TEST(GooglePlayController, OneBoardPerLevelOfTheList) {
  ServiceStage s;
  // Without a level list every index names its own board (negative ones the first level's).
  EXPECT_EQ(s.games->GetLeaderboard(7), "leaderboard_level_8");
  EXPECT_EQ(s.games->GetLeaderboard(-3), "leaderboard_level_1");
  auto* gi = s.engine->CreateObject("Game")->AddComponent<GInstance>();
  // With five levels, indexes 0 to 4 have their own boards. Anything outside falls back to the
  // first board and is not clamped to the last: 5 and 7 both give leaderboard_level_1.
  gi->Scenes.resize(5);
  struct Case {
    int index;
    const char* board;
  } cases[] = {{0, "leaderboard_level_1"}, {1, "leaderboard_level_2"}, {2, "leaderboard_level_3"},
               {4, "leaderboard_level_5"}, {5, "leaderboard_level_1"}, {7, "leaderboard_level_1"},
               {-1, "leaderboard_level_1"}, {-3, "leaderboard_level_1"}};
  for (const Case& c : cases) EXPECT_EQ(s.games->GetLeaderboard(c.index), c.board) << c.index;
}

TEST(GooglePlayController, OnePendingSetOfActionsPerKind) {
  ServiceStage s;
  // The two attempts overlap: the first is answered on the next frame, the second two frames
  // later. Both actions are waiting in the same set when the first answer comes.
  s.client->Script(Call::Authenticate, {{true, 0}, {true, 2}});
  std::vector<std::string> ran;
  s.games->Login([&] { ran.push_back("a"); }, false);
  s.games->Login([&] { ran.push_back("b"); }, false);
  s.Frames(1);
  EXPECT_EQ(ran, (std::vector<std::string>{"a", "b"})) << "the first completion runs both";
  s.Frames(3);
  EXPECT_EQ(ran.size(), 2u) << "the second runs none";

  // The replies come back in reverse order. The post of 100 waits an extra frame and succeeds,
  // while the post of 200 fails first. That failure runs both p1 and p2, so an action running says
  // nothing about whether its own post worked.
  s.client->Script(Call::ReportScore, {{true, 1}, {false, 0}});
  s.games->PostScore(100, 0, [&] { ran.push_back("p1"); });
  s.games->PostScore(200, 0, [&] { ran.push_back("p2"); });
  s.Frames(1);
  EXPECT_EQ(s.Lines("GooglePlayController: Posting Score Not Successful"), 1);
  EXPECT_EQ(ran, (std::vector<std::string>{"a", "b", "p1", "p2"}));
  s.Frames(2);
  EXPECT_EQ(s.Lines("GooglePlayController: Posting Score Successful"), 1);
  EXPECT_EQ(ran.size(), 4u);
  // The later success still stores its 100, although its action had already run with the other
  // post's failure.
  EXPECT_EQ(s.client->boards["leaderboard_level_1"]["Tester"], 100) << "the failed report kept nothing";
}

TEST(GooglePlayController, PostingWhileSignedOutIsRefusedAndNotKept) {
  ServiceStage s;
  bool ran = false;
  s.games->PostScore(430, 0, [&] { ran = true; });
  s.Frames(2);
  EXPECT_EQ(s.Lines("GooglePlayController: Don't post score. User isn't logged in."), 1);
  EXPECT_EQ(s.client->Count("ReportScore"), 0);
  // The action of a refused post is dropped as well, so a caller must not wait for it to learn
  // that posting is over.
  EXPECT_FALSE(ran);
  // Signing in later does not post it after all.
  s.games->Login(nullptr, false);
  s.Frames(2);
  EXPECT_EQ(s.client->Count("ReportScore"), 0);

  s.games->PostScore(430, 1);
  EXPECT_EQ(s.Lines("GooglePlayController: Trying to post score"), 1);
  // No frame is stepped before this check: the report goes to the client within PostScore, and
  // only its answer comes later.
  EXPECT_EQ(s.client->calls.back(), "ReportScore 430 leaderboard_level_2");
}

TEST(GooglePlayController, AchievementsNeedASignIn) {
  ServiceStage s;
  // Unlike a leaderboard request, this one is not remembered: it starts a manual sign-in, and the
  // player has to ask again afterwards.
  s.games->ShowAchievementsUI();
  EXPECT_EQ(s.Lines("GooglePlayController: ShowAchievementsUI aborted - Not logged in!"), 1);
  EXPECT_EQ(s.Lines("GooglePlayController: Logging in (Try 0)"), 1);
  s.Frames(1);
  EXPECT_EQ(s.client->Count("ShowAchievements"), 0) << "not shown after that sign-in";

  bool done = false;
  s.games->UnlockAchievement("first_goal", 50, [&] { done = true; });
  EXPECT_EQ(s.Lines("GooglePlayController: Unlocking Achievement first_goal"), 1);
  s.client->Script(Call::ReportAchievement, {{false, 0}});
  s.Frames(1);
  EXPECT_EQ(s.Lines("GooglePlayController: Unlocked first_goal"), 1) << "whatever the answer";
  // The action runs with the completion, in the same frame that writes the Unlocked line.
  EXPECT_TRUE(done);
  EXPECT_EQ(s.client->Count("ReportAchievement first_goal 50"), 1);
  s.games->Logout();
  s.games->UnlockAchievement("second");
  EXPECT_EQ(s.Lines("GooglePlayController: UnlockAchievement aborted - Not logged in!"), 1);
}

TEST(GooglePlayController, ASecondCopyRemovesItselfAndTheFirstSurvivesSceneLoads) {
  ServiceStage s;
  s.games->debug = true;
  // The copy is held through a handle that turns empty when its target is destroyed. A plain
  // pointer would dangle after the next frame and could not be tested.
  qr::Ref<GooglePlayController> copy(s.engine->CreateObject("Copy")->AddComponent<GooglePlayController>());
  s.Frames(1);
  EXPECT_FALSE(copy) << "gone with its object";
  EXPECT_EQ(GooglePlayController::instance(*s.engine), s.games);
  EXPECT_EQ(s.client->Count("Initialize"), 1) << "the copy sets nothing up";
  // Loading another scene replaces the current one's objects, so the controller is checked to have
  // outlived the scene it was created in.
  s.engine->LoadSceneNow(testing_support::CompileScene(*s.engine, R"({"format":1,"objects":[]})", "Other"));
  EXPECT_TRUE(qr::Alive(s.games));
}

// The engine's own client is the local one when nothing else was installed.
TEST(GooglePlayController, UsesTheLocalClientByDefault) {
  // The engine is built by hand here because ServiceStage would install the scripted client.
  auto engine = testing_support::MakeEngine();
  engine->LoadSceneNow(testing_support::CompileScene(*engine, R"({"format":1,"objects":[]})"));
  auto* games = engine->CreateObject("Games")->AddComponent<GooglePlayController>();
  ASSERT_NE(qr::GamesService::Of(*engine)->client(), nullptr);
  games->Login(nullptr, false);
  engine->Frame();
  EXPECT_TRUE(games->isLoggedIn());
  EXPECT_EQ(games->PlayerName(), "Player");
  bool posted = false;
  games->PostScore(250, 0, [&] { posted = true; });
  engine->Frame();
  EXPECT_TRUE(posted);
  qr::LeaderboardPage page;
  games->LoadScores(0, 10, [&](bool ok, const qr::LeaderboardPage& p) {
    EXPECT_TRUE(ok);
    page = p;
  });
  engine->Frame();
  // This also catches a callback that was not called: the page would still be empty, and the check
  // inside the callback could not report that.
  ASSERT_EQ(page.entries.size(), 1u);
  EXPECT_EQ(page.entries[0].score, 250);
  // The player's own entry is optional, so it has to be asserted before the next line dereferences
  // it.
  ASSERT_TRUE(page.player);
  EXPECT_EQ(page.player->rank, 1);
}

}  // namespace

namespace {

// The main menu brings the games service, so a report of it says whether the player is signed in.
TEST(GamesServiceReport, AMainMenuRunReportsSignedIn) {
  // This runs the program through its command line and reads the report from its output. The error
  // text is kept apart so that the output parses as JSON and a failed run can explain itself.
  std::string out, err;
  ASSERT_EQ(testing_support::RunQuillory("--headless --scene MainMenu --steps 5 --report", &out, &err), 0) << err;
  const nlohmann::json report = nlohmann::json::parse(out);
  ASSERT_TRUE(report.contains("signedIn")) << out;
  // Only the key and its type are checked, so the test does not depend on whether five steps were
  // enough to sign in.
  EXPECT_TRUE(report["signedIn"].is_boolean()) << out;
  EXPECT_EQ(report["errors"], 0);
}

}  // namespace
