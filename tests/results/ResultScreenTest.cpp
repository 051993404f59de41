// The level score and the result screen: the formula as a table, how scores and times are written, and the shipped
// result scene's staged count (by the end of each animation, and by timers), the end of the count raised once, the
// post of the score and the player's entry it leaves on the level's list.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "flow/GInstance.h"
#include "results/GooglePlayController.h"
#include "results/ScoreLightBulb.h"
#include "results/ScoreSubmitScreen.h"
#include "results/ScoreText.h"
#include "results/ScriptedGamesClient.h"
#include "results/ToolAmountAnimEvent.h"
#include "runtime/Bindings.h"
#include "runtime/Engine.h"
#include "runtime/GameObject.h"
#include "runtime/animation/Animator.h"
#include "runtime/canvas/Button.h"
#include "runtime/canvas/Text.h"
#include "support/TestSupport.h"

using namespace quill;

namespace {

// ---- the formula ------------------------------------------------------------------------------------------------

TEST(LevelScore, FollowsTheFormula) {
  struct Case {
    const char* what;
    std::vector<int32_t> ideas, tools;
    float playTime;
    int32_t score;
    ScoringRules rules = {};
  };
  const std::vector<int32_t> none(4, 0);
  ScoringRules tens;
  tens.PointsPerUnusedTool = 10;
  tens.PointsPerUnusedTime = 2;
  tens.UnusedTimeFragmentSize = 2.5f;
  tens.MaxTimeToGetTimePoints = 60;
  ScoringRules noFragments;
  noFragments.UnusedTimeFragmentSize = 0;
  const Case cases[] = {
      {"the worked example: 270 + 75 + 17 fragments", {100, 70, 100, 0, 0, 0, 0, 0, 0, 0}, {2, 0, 1, 0}, 212.4f, 430},
      {"no time at all: 60 fragments", {40}, none, 0, 40 + 300},
      {"exactly one fragment left", {40}, none, 295, 45},
      {"a hair less than one fragment", {40}, none, 295.01f, 40},
      {"just under the limit: no whole fragment", {40}, none, 299.9f, 40},
      {"at the limit", {40}, none, 300, 40},
      {"beyond the limit", {40}, {1, 0, 0, 0}, 612, 65},
      {"no idea finished still counts tools and time", {0, 0, 0}, {1, 0, 0, 0}, 280, 25 + 20},
      {"nothing at all", {}, {}, 400, 0},
      {"other settings", {10, 20}, {3}, 50, 30 + 30 + 2 * 4, tens},
      {"a fragment size that is not positive gives no time points", {10}, none, 0, 10, noFragments},
      {"odd data is kept within 32 bits", {2000000000, 2000000000}, none, 300, 2147483647},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ScoreSubmitScreen::ScoreFormula(c.ideas, c.playTime, c.tools, c.rules), c.score) << c.what;
}

TEST(ScoreText, GroupsDigitsWithTheGamesSeparatorAndWritesMinutes) {
  EXPECT_EQ(GroupDigits(1234567, ","), "1,234,567");
  EXPECT_EQ(GroupDigits(1000, "."), "1.000");
  EXPECT_EQ(GroupDigits(999, ","), "999");
  EXPECT_EQ(GroupDigits(-1234, ","), "-1,234");
  auto engine = testing_support::MakeEngine();
  struct Shown {
    double value;
    const char* text;
  };
  // The separator is the text table's ("," shipped), whatever the machine's locale says.
  for (const Shown& s : {Shown{0, "0"}, Shown{0.99, "0"}, Shown{1, "1"}, Shown{430.7, "430"}, Shown{1234567, "1,234,567"},
                         Shown{-5, "0"}})
    EXPECT_EQ(FormatScore(*engine, s.value), s.text) << s.value;
  struct Time {
    float seconds;
    const char* text;
  };
  for (const Time& t : {Time{212.4f, "3:32"}, Time{59.9f, "0:59"}, Time{3600, "60:00"}, Time{300, "5:00"}, Time{0, "0:00"},
                        Time{-3, "0:00"}, Time{299.9f, "4:59"}})
    EXPECT_EQ(TimeString(t.seconds), t.text) << t.seconds;
}

// ---- the shipped result scene -----------------------------------------------------------------------------------

// Counts the calls bound to the end of the count in data.
class CountingCalls : public qr::Component {
 public:
  int calls = 0;
  void Count() { ++calls; }
};
void RegisterCountingCalls(qr::Registry& r) {
  r.Component<CountingCalls>("CountingCalls").Operation("Count", &CountingCalls::Count);
}

struct ResultStage {
  std::unique_ptr<qr::Engine> engine;
  ScriptedGamesClient* client = nullptr;
  ScoreSubmitScreen* screen = nullptr;
  int raised = 0;  // OnCalculationFinishedEvent, by a run-time listener
  ResultStage(bool scripted = true) {
    testing_support::UseTestTypes(&RegisterCountingCalls);
    engine = testing_support::MakeEngine();
    if (scripted) {
      auto c = std::make_unique<ScriptedGamesClient>();
      client = c.get();
      qr::GamesService::In(*engine).SetClient(std::move(c));
    }
    EXPECT_TRUE(engine->LoadSceneNow("MainMenu"));
    Frames(2);  // the menu signs in by itself
  }
  GInstance* gi() const { return GInstance::Get(*engine); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine->Frame();
  }
  // Opens a result scene as the game does (a fade-in that starts the count when it ends); `before` adjusts the
  // screen before it starts.
  void Open(const std::string& scene, const std::function<void(ScoreSubmitScreen&)>& before = {}) {
    ASSERT_TRUE(engine->LoadSceneNow(scene));
    screen = engine->FindObjectOfType<ScoreSubmitScreen>();
    ASSERT_NE(screen, nullptr);
    if (before) before(*screen);
    screen->OnCalculationFinishedEvent.AddListener([this] { ++raised; });
  }
  ScoreLightBulb* Bulb(int i) const { return screen->ScoreLoghtBulbs.at(static_cast<size_t>(i)).Get(); }
  // Frames until the count is done; -1 when it is not within `limit`.
  int FramesUntilFinished(int limit = 2000) {
    for (int i = 0; i < limit; ++i) {
      if (screen->ScoreCalculationFinished) return i;
      engine->Frame();
    }
    return -1;
  }
};

// Ten slots in trigger mode with finished ideas in slots 0 and 9: nothing counts before the fade-in ends; each
// finished idea waits for its bulb; once bulb 0 has ended, slots 1 to 8 pass over and bulb 9 starts, all in one
// frame. Then the one tool left, the time, the end raised once, the success panel popping up, the post.
TEST(ResultScreen, CountsStageByStageAtTheEndOfEachAnimation) {
  ResultStage s;
  s.gi()->IdeasFinished = {40, 0, 0, 0, 0, 0, 0, 0, 0, 70};
  s.gi()->ToolsOnFinish = {0, 1, 0, 0};
  s.gi()->PlayTime = 20.8f;
  s.Open("Level1Result");
  s.Frames(20);
  EXPECT_FALSE(s.screen->CalculationStarted) << "the fade-in has not ended";
  EXPECT_EQ(s.screen->levelScore, 0);
  for (int i = 0; i < 20 && !s.screen->CalculationStarted; ++i) s.Frames(1);
  ASSERT_TRUE(s.screen->CalculationStarted);
  s.Frames(1);
  EXPECT_EQ(s.screen->levelScore, 40) << "bulb 0 counted";
  EXPECT_TRUE(s.Bulb(0)->playAnimation);
  EXPECT_EQ(s.screen->currentScoreCalcStep, 1) << "waiting for bulb 0's animation";
  int waited = 0;
  while (!s.Bulb(0)->AnimationFinished && waited < 100) {
    s.Frames(1);
    ++waited;
    if (!s.Bulb(0)->AnimationFinished) {
      EXPECT_EQ(s.screen->currentScoreCalcStep, 1);
    }
  }
  EXPECT_GT(waited, 10) << "the bulb's animation takes its time";
  s.Frames(1);
  EXPECT_EQ(s.screen->currentScoreCalcStage, 1) << "slots 1 to 8 passed over in the same frame, and the stage is done";
  EXPECT_TRUE(s.Bulb(9)->playAnimation);
  EXPECT_EQ(s.screen->levelScore, 110);
  const int left = s.FramesUntilFinished();
  ASSERT_GE(left, 0);
  EXPECT_EQ(s.screen->levelScore, 110 + 25 + 55 * 5);
  EXPECT_EQ(s.screen->levelScore, s.screen->GetLevelScore()) << "the stages add up to the score";
  EXPECT_EQ(s.raised, 1);
  s.Frames(300);
  EXPECT_EQ(s.raised, 1) << "raised once, however long the screen stays";
  EXPECT_EQ(s.screen->displayedScore, 410.0f) << "the shown score has caught up";
  qr::Animator* panel = s.screen->SuccessPanel->GetComponent<qr::Animator>();
  EXPECT_TRUE(panel->GetBool("fadeIn")) << "the success panel pops up";
  EXPECT_EQ(s.client->Count("ReportScore 410 leaderboard_level_1"), 1) << "posted as the screen started";
  EXPECT_TRUE(s.screen->scorePosted);
}

// Timer mode in every stage: each of the ten idea slots and the four tool slots takes one tick, finished or not,
// and the time stage one more, with no regard to the animations; the total is the same.
TEST(ResultScreen, CountsByTimerOneSlotATick) {
  ResultStage s;
  s.gi()->IdeasFinished = {40, 0, 40, 0, 40, 0};
  s.gi()->ToolsOnFinish = {2, 0, 0, 0};
  s.gi()->PlayTime = 100;
  s.Open("Level3Result", [](ScoreSubmitScreen& screen) {
    screen.UseTimerForIdeaBulbScore = screen.UseTimerForToolScore = screen.UseTimerForTimeScore = true;
    screen.IdeaBulbTickTime = screen.ToolTickTime = screen.TimerTickTime = 0.1f;  // 5 frames
  });
  for (int i = 0; i < 40 && !s.screen->CalculationStarted; ++i) s.Frames(1);
  ASSERT_TRUE(s.screen->CalculationStarted);
  EXPECT_FALSE(s.screen->TriggerNextStep) << "timer mode waits for its first tick";
  s.Frames(5 * 3);
  EXPECT_EQ(s.screen->currentScoreCalcStep, 3) << "three ticks, three slots";
  EXPECT_EQ(s.screen->levelScore, 80);
  const int left = s.FramesUntilFinished();
  ASSERT_GE(left, 0);
  // 15 ticks of 5 frames from the start, the finishing frame after the last.
  EXPECT_NEAR(left, 5 * (10 + 4 + 1) - 15 + 1, 2);
  EXPECT_EQ(s.screen->levelScore, 120 + 50 + 40 * 5);
  EXPECT_EQ(s.raised, 1);
  s.Frames(400);
  EXPECT_EQ(s.raised, 1);
}

// Immediate mode (a result shown over the level, where no fade-in ends): the whole score at once, the finished
// ideas' bulbs lit and no stages: nothing waits for the fade-in, the end of a count is never raised, and the shown
// score still counts up to the score.
TEST(ResultScreen, ImmediateModeHasTheWholeScoreAtOnceAndNoStages) {
  ResultStage s;
  s.gi()->IdeasFinished = {40, 0, 70};
  s.gi()->ToolsOnFinish = {1, 0, 0, 0};
  s.gi()->PlayTime = 212.4f;
  s.Open("Level1Result", [](ScoreSubmitScreen& screen) { screen.CalculateScoreOnStart = true; });
  s.Frames(1);
  EXPECT_EQ(s.screen->levelScore, 110 + 25 + 17 * 5);
  for (int i = 0; i < 3; ++i) {
    const qr::GameObject* lit = s.Bulb(i)->FinishedImage.Get();
    ASSERT_NE(lit, nullptr) << i;
    EXPECT_EQ(lit->activeSelf(), i != 1) << "bulb " << i;
    EXPECT_FALSE(s.Bulb(i)->playAnimation) << "no bulb animates: " << i;
  }
  EXPECT_EQ(s.client->Count("ReportScore 220 leaderboard_level_1"), 1) << "posted as in staged mode";
  s.Frames(300);
  EXPECT_FALSE(s.screen->CalculationStarted) << "the fade-in's end starts nothing";
  EXPECT_FALSE(s.screen->ScoreCalculationFinished);
  EXPECT_EQ(s.raised, 0);
  EXPECT_EQ(s.screen->levelScore, 220) << "nothing is counted twice";
  EXPECT_EQ(s.screen->displayedScore, 220.0f);
  EXPECT_EQ(s.screen->ScoreText->text, "220");
}

// Calls bound in data hear of the end twice: when the stages are done, and once more when the shown score has
// caught up; never a third time. Run-time listeners hear of it once.
TEST(ResultScreen, CallsBoundInDataHearOfTheEndOnceMoreWhenTheScoreHasCaughtUp) {
  ResultStage s;
  s.gi()->IdeasFinished = {40};
  s.gi()->ToolsOnFinish = {};
  s.gi()->PlayTime = 299;
  CountingCalls* counter = nullptr;
  s.Open("Level1Result", [&](ScoreSubmitScreen& screen) {
    counter = screen.gameObject()->AddComponent<CountingCalls>();
    qr::ActionList::Call call;
    call.target = counter;
    call.operation = s.engine->registry().Find<CountingCalls>()->FindOperation("Count");
    screen.OnCalculationFinishedCalls.calls.push_back(call);
    screen.scoreCountUpSpeed = 1;  // a slow count, so that the stages end long before the shown score
    screen.scoreCountDelay = 0;
  });
  ASSERT_GE(s.FramesUntilFinished(), 0);
  EXPECT_EQ(counter->calls, 1);
  EXPECT_LT(s.screen->displayedScore, 40.0f);
  s.Frames(200);
  EXPECT_EQ(s.screen->displayedScore, 40.0f);
  EXPECT_EQ(counter->calls, 2);
  s.Frames(100);
  EXPECT_EQ(counter->calls, 2);
  EXPECT_EQ(s.raised, 1);
}

// No idea finished: the retry panel, no next level, nothing posted; the stages still run, showing "+0" on every
// bulb and each tool's amount, and animate only what adds points.
TEST(ResultScreen, ALevelWithoutAFinishedIdeaOffersARetryAndPostsNothing) {
  ResultStage s;
  s.gi()->IdeasFinished = {0, 0, 0};
  s.gi()->ToolsOnFinish = {1, 0, 0, 0};
  s.gi()->PlayTime = 300;
  s.Open("Level2Result");
  s.Frames(1);
  EXPECT_TRUE(s.screen->retry);
  EXPECT_FALSE(s.screen->SuccessPanel->activeSelf());
  EXPECT_TRUE(s.screen->RetryPanel->activeSelf());
  EXPECT_FALSE(s.screen->PlayNextButton->interactable);
  ASSERT_GE(s.FramesUntilFinished(), 0);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(s.Bulb(i)->AnimationFinished || s.Bulb(i)->playAnimation) << i;
  EXPECT_EQ(s.screen->levelScore, 25) << "the tool left still counts on the screen";
  EXPECT_EQ(s.client->Count("ReportScore"), 0);
  EXPECT_FALSE(s.screen->scorePosted);
}

// The last level of the list has no next level, whatever its index (the game has more than three levels); each
// level's result scene names the level's own place in the list, for its leaderboard and its heading.
TEST(ResultScreen, OnlyTheLastLevelOfTheListHasNoNextLevel) {
  ResultStage s;
  s.gi()->IdeasFinished = {40};
  std::vector<std::string> levels;
  for (const auto& level : s.gi()->Scenes) levels.push_back(level.SceneName);
  ASSERT_GE(levels.size(), 4u);
  const int last = static_cast<int>(levels.size()) - 1;
  for (int index = 0; index <= last; ++index) {
    SCOPED_TRACE(levels[static_cast<size_t>(index)]);
    s.Open(levels[static_cast<size_t>(index)] + "Result");
    s.Frames(1);
    EXPECT_EQ(s.screen->levelIndex, index) << "a result scene names its level's place in the level list";
    EXPECT_EQ(s.screen->PlayNextButton->interactable, index < last);
    EXPECT_EQ(s.screen->LevelNameText->text, "Level " + std::to_string(index + 1));
  }
}

// With the local client: the post leaves the player's entry, with its place among the level list's authored
// entries, as the level's lastInserted; a second, lower score keeps the best.
TEST(ResultScreen, ThePostLeavesThePlayersEntryOnTheLevelsList) {
  ResultStage s(false);
  GooglePlayController* games = GooglePlayController::instance(*s.engine);
  ASSERT_NE(games, nullptr);
  ASSERT_TRUE(games->isLoggedIn()) << "the menu signed in by itself";
  s.gi()->IdeasFinished = {40, 40, 40};
  s.gi()->ToolsOnFinish = {0, 0, 0, 0};
  s.gi()->PlayTime = 300;
  s.Open("Level1Result");
  s.Frames(3);
  EXPECT_TRUE(s.screen->scorePosted);
  const auto& last = s.gi()->Scenes[0].lastInserted;
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->Score, 120);
  EXPECT_EQ(last->Name, "Player");
  EXPECT_LT(last->ID, 0) << "the service's entries never share an ID with an authored one";
  int better = 0;
  for (const auto& e : s.gi()->Scenes[0].scores) better += e->Score >= 120 ? 1 : 0;
  EXPECT_EQ(last->Placing, better + 1);

  s.gi()->IdeasFinished = {10, 0, 0};
  s.Open("Level1Result");
  s.Frames(3);
  EXPECT_EQ(s.gi()->Scenes[0].lastInserted->Score, 120) << "the board keeps the player's best";
}

}  // namespace
