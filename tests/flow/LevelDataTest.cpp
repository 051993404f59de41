// The level controller: registration and stock, the HUD bookkeeping, the level clock, pause and build mode,
// progress steps, and the level end with its countdown, totals and explanation screen.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "FlowTestSupport.h"
#include "flow/FlowHooks.h"
#include "flow/SpawnBehavior.h"
#include "runtime/Log.h"
#include "support/TestSupport.h"

using namespace quill;
using flow_test::FakeGrid;
using flow_test::FakeHud;
using flow_test::FakeRemovable;
using flow_test::FakeSounds;
using flow_test::FlowTest;

namespace {

// The leading comma lets this be appended after other members of a JSON object. The four tools
// cover stock that counts, stock held back because the tool is off at start, an enabled tool with
// none, and a second one with some, so the expected stock is 3, 0, 0, 2 wherever no tool has been
// used.
const char* kTools = R"(,"placeables":[
  {"enabledOnStart":true,"startAmmount":3},
  {"enabledOnStart":false,"startAmmount":5},
  {"enabledOnStart":true,"startAmmount":0},
  {"enabledOnStart":true,"startAmmount":2}])";

// The accessors look their object up on every call instead of keeping a pointer, because several
// tests replace the engine or load another scene halfway through.
class Level : public FlowTest {
 protected:
  FakeHud* hud() const { return Find<FakeHud>(); }
  // Null both without a controller and when its object has no sounds component. The countdown test
  // polls this across the scene change and depends on getting null, not a crash.
  FakeSounds* levelSounds() const { return ld() ? ld()->GetComponent<FakeSounds>() : nullptr; }
  // What the idea does when it enters the goal and its animation ends.
  void FinishIdea(int slot, int points) {
    // The slot must be below the idea count, since the controller sizes this list when it starts.
    // Call it after the first frame, or the start will reset what was written.
    gi()->IdeasFinished[slot] = points;
    ld()->IdeasFinished += 1;
    ld()->ScorePoints += static_cast<float>(points);
    // The level does not end while an idea is active, so this decrement is what lets the end come.
    // The other three lines only feed the totals.
    ld()->IdeasActive -= 1;
  }
};

TEST_F(Level, StartRegistersSizesTheTotalsSetsTheStockAndPauses) {
  Load(flow_test::LevelScene(3, kTools));
  // Leftovers of an earlier level, wrong in both length and content: five sevens have to become
  // three zeros, which shows that the start resizes the list and also clears it.
  gi()->IdeasFinished = {7, 7, 7, 7, 7};
  Frames(1);
  ASSERT_NE(ld(), nullptr);
  EXPECT_EQ(gi()->IdeaCount, 3);
  EXPECT_EQ(gi()->IdeasFinished, (std::vector<int32_t>{0, 0, 0}));
  EXPECT_EQ(gi()->ToolsOnFinish, (std::vector<int32_t>{0, 0, 0, 0}));
  EXPECT_EQ(ld()->Ideas.size(), 3u);
  EXPECT_TRUE(ld()->IsGamePaused());
  EXPECT_FALSE(ld()->IsInBuildMode());
  EXPECT_EQ(levelSounds()->played, (std::vector<std::string>{"event_game_pause"}));
  EXPECT_FALSE(Find<FakeGrid>()->visible) << "the grid shows only in build mode";
  std::vector<int> stock;
  for (auto& t : ld()->placeables) stock.push_back(t.currentAmmount);
  EXPECT_EQ(stock, (std::vector<int>{3, 0, 0, 2})) << "a tool not enabled at start has no stock";
  EXPECT_EQ(hud()->toolAmounts, (std::vector<int>{3, 0, 0, 2}));
}

TEST_F(Level, ANewControllerCleansUpTheOneStillRunning) {
  Load(flow_test::LevelScene(2));
  Frames(1);
  LevelData* first = ld();
  // The level starts paused and releases nothing until it runs. Without this toggle slot 0 would
  // still be empty and there would be no idea to clean up.
  first->TogglePause();
  Frames(1);
  // A Ref turns false once its object is destroyed, so it can be tested after the second
  // controller has taken over.
  qr::Ref<qr::GameObject> idea = first->Ideas[0];
  ASSERT_TRUE(idea);

  qr::GameObject* other = engine->CreateObject("second level");
  auto* second = other->AddComponent<LevelData>();
  // Set before the next frame, in which the new controller starts and sizes the totals from it.
  // The single entry expected below therefore belongs to this level, not to the first one with its
  // two ideas.
  second->IdeasToSpawn = 1;
  Frames(1);
  EXPECT_EQ(ld(), second);
  EXPECT_FALSE(idea) << "the first level's ideas are destroyed";
  EXPECT_EQ(gi()->IdeasFinished.size(), 1u);
}

TEST_F(Level, HudShowsCounterScoreAndStock) {
  Load(flow_test::LevelScene(5, kTools));
  Frames(1);
  ld()->IdeasSpawned = 4;
  ld()->IdeasFinished = 2;
  ld()->IdeasDied = 1;
  ld()->ScorePoints = 79.9f;
  ld()->placeables[0].currentAmmount = 1;
  // Counter, score and stock reach the HUD in a frame, not when the fields are written. The score
  // is cut off, not rounded: 79.9 shows as 79. The counter's second number is 3, neither the 5
  // ideas of the scene nor the 4 spawned.
  Frames(1);
  EXPECT_EQ(hud()->counterText, "2/3");
  EXPECT_EQ(hud()->score, 79);
  EXPECT_EQ(hud()->toolAmounts[0], 1);

  // Flashes go to the HUD at once, with no frame in between. True counts as a spawn flash and
  // false as a perish flash.
  ld()->FlashIdeaCounter(true);
  ld()->FlashIdeaCounter(false);
  EXPECT_EQ(hud()->spawnedFlashes, 1);
  EXPECT_EQ(hud()->perishFlashes, 1);
}

TEST_F(Level, LevelClock) {
  struct Case {
    const char* name;
    std::function<void(LevelData&, qr::Engine&)> setup;
    float expectedAfter10Frames;
  };
  // One step is 0.02 s, so ten frames give 0.2 s, or 0.4 s at time scale 2. An ordinary pause and
  // build mode leave the clock running; it stands still only in the case that passes true as the
  // second argument of SetGamePaused.
  const std::vector<Case> cases = {
      {"paused at start", [](LevelData&, qr::Engine&) {}, 0.2f},
      {"running", [](LevelData& l, qr::Engine&) { l.TogglePause(); }, 0.2f},
      {"in build mode", [](LevelData& l, qr::Engine&) { l.SetBuildMode(true); }, 0.2f},
      {"info screen stops time counting", [](LevelData& l, qr::Engine&) { l.SetGamePaused(true, true); }, 0.0f},
      {"fast-forward counts game time", [](LevelData& l, qr::Engine& e) { e.time().SetTimeScale(2); }, 0.4f},
      {"the global pause does not stop it", [](LevelData&, qr::Engine& e) { e.SetScreenSize(600, 800); }, 0.2f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new engine for each case, so that a time scale, screen size or pause set by one case
    // cannot leak into the next.
    engine = testing_support::MakeEngine(flow_test::FlowFixtures());
    Load(flow_test::LevelScene(1, "", R"(,"spawnWaitTime":100)"));
    Frames(1);
    c.setup(*ld(), *engine);
    // Read after the setup, so the time of the first frame is left out and the difference covers
    // exactly the ten frames below.
    const float before = ld()->PlayTime;
    Frames(10);
    EXPECT_NEAR(ld()->PlayTime - before, c.expectedAfter10Frames, 1e-4f);
  }
}

TEST_F(Level, PauseSounds) {
  Load(flow_test::LevelScene(1));
  Frames(1);
  FakeSounds* s = levelSounds();
  // Drops the pause sound that the start itself has played. From the paused start the three calls
  // below then go to running, paused and running again, which gives the first three expected
  // sounds.
  s->played.clear();
  ld()->TogglePause();
  ld()->TogglePause();
  ld()->SetGamePaused(false);
  ld()->OnPlacingSuccess();
  ld()->OnPlacingFail();
  ld()->OnRemovePlaceable();
  EXPECT_EQ(s->played, (std::vector<std::string>{"event_game_unpause", "event_game_pause", "event_game_unpause",
                                                 "ui_place_object", "ui_place_object_fail", "ui_remove_object"}));
}

TEST_F(Level, BuildModeRemembersThePauseAndEndsWithIt) {
  struct Case {
    const char* name;
    bool runningBefore;
    std::function<void(LevelData&)> act;
    bool pausedAfter, buildAfter;
  };
  // Build mode pauses the level, and leaving it restores the state from before: running stays
  // running, paused stays paused. Unpausing by either call ends build mode too, even if the level
  // was paused on entry.
  const std::vector<Case> cases = {
      {"enter while running", true, [](LevelData& l) { l.SetBuildMode(true); }, true, true},
      {"enter and leave while running", true, [](LevelData& l) { l.SetBuildMode(true); l.SetBuildMode(false); }, false,
       false},
      {"enter and leave while paused", false, [](LevelData& l) { l.SetBuildMode(true); l.SetBuildMode(false); }, true,
       false},
      {"toggle pause in build mode", false, [](LevelData& l) { l.SetBuildMode(true); l.TogglePause(); }, false, false},
      {"unpausing ends build mode", true, [](LevelData& l) { l.SetBuildMode(true); l.SetGamePaused(false); }, false,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine = testing_support::MakeEngine(flow_test::FlowFixtures());
    Load(flow_test::LevelScene(1, "", R"(,"spawnWaitTime":100)"));
    Frames(1);
    // The level comes up paused, so one toggle makes it run. The checks after the action need no
    // frame: pause, build mode and grid change within the call.
    if (c.runningBefore) ld()->TogglePause();
    c.act(*ld());
    EXPECT_EQ(ld()->IsGamePaused(), c.pausedAfter);
    EXPECT_EQ(ld()->IsInBuildMode(), c.buildAfter);
    EXPECT_EQ(Find<FakeGrid>()->visible, c.buildAfter);
  }
}

TEST_F(Level, BuildModeValueDrivesToolButtonsAndRemovalHighlight) {
  Load(flow_test::LevelScene(1));
  Frames(1);
  auto* a = engine->CreateObject("ladder")->AddComponent<FakeRemovable>();
  auto* b = engine->CreateObject("stopper")->AddComponent<FakeRemovable>();
  // The second tool stays in this list after its object is destroyed, so the highlighting below
  // has to get past a dead entry.
  ld()->removableTools = {a, b};
  engine->Destroy(b->gameObject());
  Frames(1);  // a destroyed tool is skipped

  struct Step {
    EBuildMode mode;
    bool toolsActive, highlighted;
  };
  // The order matters. BM_ToolPlace3 comes once after BM_Remove and once after BM_None and keeps
  // what it finds each time, so a single occurrence would not tell "leaves it alone" from "sets
  // it".
  const std::vector<Step> steps = {{EBuildMode::BM_Remove, false, true},
                                   {EBuildMode::BM_ToolPlace3, false, true},  // changes neither
                                   {EBuildMode::BM_None, true, false},
                                   {EBuildMode::BM_ToolPlace3, true, false},
                                   {EBuildMode::BM_ToolPlace2, true, false}};
  // Taken as a baseline because loading may already have faded something. Every value set below
  // must add exactly one fade, even where buttons and highlight stay as they are.
  int fades = hud()->removeFades;
  for (const Step& s : steps) {
    SCOPED_TRACE(static_cast<int>(s.mode));
    ld()->SetBuildMode(s.mode);
    EXPECT_EQ(ld()->buildMode(), s.mode);
    EXPECT_EQ(hud()->toolsActive, s.toolsActive);
    EXPECT_EQ(a->highlighted, s.highlighted);
    EXPECT_EQ(hud()->removeFades, ++fades);
  }
  // Ending build mode resets the value through the same path.
  ld()->SetBuildMode(true);
  // Gives StopBuildMode something to undo: the tool is highlighted and the buttons are off when it
  // is called.
  ld()->SetBuildMode(EBuildMode::BM_Remove);
  ld()->StopBuildMode();
  EXPECT_EQ(ld()->buildMode(), EBuildMode::BM_None);
  EXPECT_FALSE(a->highlighted);
  EXPECT_TRUE(hud()->toolsActive);
}

TEST_F(Level, ProgressStepsAndTheirBenefits) {
  Load(flow_test::LevelScene(1, R"(,"ProgressBenefits":[
    {"ToolAmmounts":[{"ToolType":"ResearchTool","Ammount":1}]},
    {"ToolAmmounts":[{"ToolType":"DevelopTool","Ammount":2}]},
    {"ObjectsToActivate":[{"object":"grid"}],"ToolAmmounts":[{"ToolType":"NetworkTool","Ammount":3}]}])"));
  Frames(1);
  struct Case {
    int progress;
    int entries;  // tool amounts in the record; 0 = the empty record
    int amount;
  };
  // Progress counts from 1 while the list counts from 0, so progress 3 reads entry 2 with its
  // amount of 3. Zero, a negative value and 4, one past the last of three entries, give an empty
  // record instead of reading outside the list.
  for (const Case& c : std::vector<Case>{{0, 0, 0}, {1, 1, 1}, {3, 1, 3}, {4, 0, 0}, {-1, 0, 0}}) {
    SCOPED_TRACE(c.progress);
    ld()->SetCurrentNSBProgress(c.progress);
    SProgressBenefits b = ld()->GetCurrentBenefit();
    ASSERT_EQ(static_cast<int>(b.ToolAmmounts.size()), c.entries);
    if (c.entries) {
      EXPECT_EQ(b.ToolAmmounts[0].Ammount, c.amount);
    }
    if (c.progress == 3) {
      EXPECT_EQ(b.ObjectsToActivate.size(), 1u);
    }
  }
  // The loop ends at -1, from which adding 2 would give 1. Starting at zero makes the expected
  // value 2.
  ld()->SetCurrentNSBProgress(0);
  int called = 0;
  // Two steps added in one call run the callback once, and it has run by the time the call
  // returns.
  ld()->AddNsbProgress(2, [&] { ++called; });
  EXPECT_EQ(ld()->currentNSBProgress(), 2);
  EXPECT_EQ(hud()->progressValue, 2);
  EXPECT_EQ(called, 1);
}

TEST_F(Level, LevelEndCountdownAndPlayTime) {
  // No ideas: the end is seen in the first step; the game-over sound plays then, once, and the result scene is
  // asked for when a second of countdown has passed (50 steps of 0.02 s later).
  Load(flow_test::LevelScene(0, kTools));
  int soundStep = -1, requestStep = -1;
  // The level is never unpaused here, so the end and its countdown do not wait for the player to
  // start it. The limit of 80 steps keeps a missing request from looping forever.
  for (int step = 1; step <= 80 && requestStep < 0; ++step) {
    engine->Frame();
    FakeSounds* s = levelSounds();
    if (s && soundStep < 0 && s->Count("event_game_over") > 0) soundStep = step;
    if (engine->stopRequested()) requestStep = step;
  }
  EXPECT_EQ(soundStep, 1);
  // Step 1 starts the countdown and 50 more steps of 0.02 s make up its second, so the request
  // comes in step 51.
  EXPECT_EQ(requestStep, 51);
  EXPECT_EQ(engine->ActiveSceneName(), "Result");
  // The controller can still be read after the scene change, although its sounds are gone. The
  // report of the finished run relies on the same thing.
  ASSERT_NE(ld(), nullptr);
  EXPECT_EQ(ld()->GetComponent<FakeSounds>(), nullptr) << "the level's objects are gone";
  EXPECT_TRUE(ld()->levelComplete);
  EXPECT_NEAR(gi()->PlayTime, 51 * 0.02f, 1e-3f) << "the countdown second is part of the play time";
  EXPECT_EQ(gi()->ToolsOnFinish, (std::vector<int32_t>{3, 0, 0, 2}));
  Frames(100);
  EXPECT_EQ(engine->ActiveSceneName(), "Result") << "requested once";
}

TEST_F(Level, TotalsOfAPlayedLevelReachTheInstanceAndTheReport) {
  Load(flow_test::LevelScene(2, kTools));
  Frames(1);
  ld()->TogglePause();
  Frames(51);  // releases in the first unpaused step and one second later
  ASSERT_EQ(ld()->IdeasSpawned, 2);
  // As if two of the three had been placed. The final totals hold the stock left over, not the
  // number used, so the first entry becomes 1.
  ld()->placeables[0].currentAmmount = 1;
  FinishIdea(1, 60);
  Frames(10);
  EXPECT_FALSE(ld()->levelComplete) << "one idea is still active";
  // The second idea dies: it leaves the active count but writes no points, so slot 0 keeps its
  // zero in the totals.
  ld()->IdeasDied += 1;
  ld()->IdeasActive -= 1;
  // Enough for the 51 steps from seeing the end to asking for the result scene.
  Frames(60);
  ASSERT_TRUE(engine->stopRequested());
  EXPECT_EQ(gi()->IdeasFinished, (std::vector<int32_t>{0, 60}));
  EXPECT_EQ(gi()->ToolsOnFinish, (std::vector<int32_t>{1, 0, 0, 2}));

  auto r = engine->BuildReport();
  EXPECT_EQ(r["ideasToSpawn"], 2);
  EXPECT_EQ(r["ideasSpawned"], 2);
  EXPECT_EQ(r["ideasFinished"], 1);
  EXPECT_EQ(r["ideasDied"], 1);
  EXPECT_EQ(r["ideasActive"], 0);
  EXPECT_FLOAT_EQ(r["scorePoints"].get<float>(), 60.0f);
  EXPECT_FLOAT_EQ(r["playTime"].get<float>(), gi()->PlayTime);
  EXPECT_EQ(r["ideasFinishedPoints"], nlohmann::json::array({0, 60}));
  EXPECT_EQ(r["toolsOnFinish"], nlohmann::json::array({1, 0, 0, 2}));
  EXPECT_EQ(r["resultScene"], "Result");
  EXPECT_EQ(r["scene"], "Result");
}

TEST_F(Level, LevelDoneExplanationIsShownOnceThenTheCountdownRuns) {
  bool visible = false;
  int shown = 0;
  std::function<void()> close;
  // The level asks this hook whether a screen is open, so the test opens and closes the screen
  // just by changing the flag.
  FlowHooks::isInfoScreenVisible = [&](qr::Engine&) { return visible; };
  FlowHooks::showInfoScreen = [&](qr::Engine&, const InfoScreenRequest& r) {
    ++shown;
    visible = true;
    EXPECT_TRUE(r.pause);
    EXPECT_FALSE(r.tutorial);
    EXPECT_EQ(r.highlightLayer, SelectableSortingLayer::GameInfoLayer);
    // Kept for later, because calling it here would close the screen in the same step and the
    // waiting could not be observed.
    close = r.onContinue;
  };
  Load(flow_test::LevelScene(1, R"(,"levelDoneInfoScreen":{"infoScreenPrefab":{"template":"Idea"},
    "mainHighlight":{"object":"spawner"}})"));
  Frames(1);
  ld()->IdeasSpawned = 1;
  ld()->IdeasFinished = 1;
  // Many frames with the screen open, so a level that asked for it again in each step would raise
  // the count above one.
  Frames(30);
  EXPECT_EQ(shown, 1);
  EXPECT_FLOAT_EQ(ld()->transitionCountdown, 0.0f) << "the open screen holds the level end back";
  EXPECT_EQ(levelSounds()->Count("event_game_over"), 0);

  // The flag goes first, so that the level finds no open screen when the callback carries on with
  // the level end.
  visible = false;
  close();  // the player closes it: the first countdown step
  EXPECT_EQ(levelSounds()->Count("event_game_over"), 1);
  int steps = 0;
  while (!engine->stopRequested() && steps < 100) {
    engine->Frame();
    ++steps;
  }
  // One less than the 51 steps of a level end without a screen, because the callback itself was
  // the first of them.
  EXPECT_EQ(steps, 50);
  EXPECT_EQ(shown, 1);
}

TEST_F(Level, NoExplanationWhenNoIdeaFinishedOrNoTemplate) {
  int shown = 0;
  FlowHooks::showInfoScreen = [&](qr::Engine&, const InfoScreenRequest&) { ++shown; };
  // The first scene has a template but no idea that could finish; the second has no explanation at
  // all. Both must still reach the request within 60 frames, so skipping the screen does not hold
  // up the level end.
  for (const std::string& extra : {std::string(R"(,"levelDoneInfoScreen":{"infoScreenPrefab":{"template":"Idea"}})"),
                                   std::string()}) {
    engine = testing_support::MakeEngine(flow_test::FlowFixtures());
    Load(flow_test::LevelScene(0, extra));
    Frames(60);
    EXPECT_TRUE(engine->stopRequested());
  }
  EXPECT_EQ(shown, 0);
}

TEST_F(Level, InLevelResultCanvasReplacesTheHudAndHidesTheSpawner) {
  Load(flow_test::LevelScene(0, kTools, "", R"(,"ScoreCanvas":{"template":"Idea"})"));
  // Taken while the HUD still exists, as it could not be looked up after the canvas has replaced
  // it.
  qr::Ref<qr::GameObject> hudObject = hud()->gameObject();
  // Two frames are enough: the canvas does not wait out the countdown second that comes before a
  // result scene.
  Frames(2);
  EXPECT_TRUE(ld()->IsScoreDisplayed());
  EXPECT_FALSE(hudObject);
  EXPECT_NE(engine->Find("Idea"), nullptr) << "the result canvas stands in the level";
  // The spawner is switched off, not destroyed, so it can still be found here.
  EXPECT_FALSE(Find<SpawnBehavior>()->gameObject()->activeSelf());
  EXPECT_EQ(gi()->ToolsOnFinish, (std::vector<int32_t>{3, 0, 0, 2}));
  // Two seconds, well past the countdown, to show that a level with its own canvas stays loaded
  // and asks for no other scene.
  Frames(100);
  EXPECT_FALSE(engine->stopRequested());
  EXPECT_EQ(engine->ActiveSceneName(), "L1");
}

}  // namespace
