// The game instance: level list and progress (also across launches), tutorials skipping, the global pause, the
// result-scene request, and the one-instance rule.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "FlowTestSupport.h"
#include "runtime/audio/AudioSystem.h"
#include "flow/FlowHooks.h"
#include "runtime/Log.h"
#include "runtime/Registry.h"
#include "support/TestSupport.h"

using namespace quill;
using flow_test::FlowTest;

namespace {

// Both arguments are spliced in as raw JSON and must start with a comma: the first goes into L1's
// entry, the second after the Scenes list. The scene has neither canvas nor level controller, so
// scene changes happen without a fade.
std::string MenuScene(const std::string& completed = "", const std::string& extra = "") {
  std::string scenes = R"("Scenes":[{"SceneName":"L1")" + completed + R"(},{"SceneName":"L2"},{"SceneName":"L3"}])";
  return R"({"format":1,"objects":[{"id":"gi","components":[{"type":"GInstance","MainMenuSceenName":"Menu",)" + scenes +
         extra + "}]}]}";
}

class GameInstance : public FlowTest {};

// Operations applied to a fresh three-level list, then what the list answers.
struct ProgressCase {
  const char* name;
  std::vector<bool> completed;
  int setLastPlayedCalls;
  std::string firstUnplayed;
  // The cases expect the level before the first unplayed one, but not below 0: with L3 next it is
  // 1, with L2 or L1 next it is 0. Once all are played it is 0 again.
  int currentPlayedIndex;
  std::vector<std::pair<std::string, int>> keys;  // settings keys written
};

TEST_F(GameInstance, LevelListAndProgressOperations) {
  // SetLastPlayed marks the first level that is not completed. From true, false, true, one call
  // fills index 1, writes "Level 1" and leaves only the menu to go to. The keys count from 0, so
  // "Level 0" belongs to L1.
  const std::vector<ProgressCase> cases = {
      {"none completed", {false, false, false}, 0, "L1", 0, {}},
      {"one played", {false, false, false}, 1, "L2", 0, {{"Level 0", 1}}},
      {"two played", {false, false, false}, 2, "L3", 1, {{"Level 0", 1}, {"Level 1", 1}}},
      {"all played leads to the menu", {false, false, false}, 3, "Menu", 0, {{"Level 2", 1}}},
      {"a fourth changes nothing", {false, false, false}, 4, "Menu", 0, {{"Level 2", 1}}},
      {"authored true, true, false", {true, true, false}, 0, "L3", 1, {}},
      {"a gap is filled first", {true, false, true}, 1, "Menu", 0, {{"Level 1", 1}}},
  };
  for (const ProgressCase& c : cases) {
    SCOPED_TRACE(c.name);
    engine = testing_support::MakeEngine(flow_test::FlowFixtures());
    Load(MenuScene(), "Menu");
    GInstance* g = gi();
    ASSERT_NE(g, nullptr);
    // The flags are set straight on the list and no frame runs in this test, so the instance's
    // Start does not read the settings over them.
    for (size_t i = 0; i < c.completed.size(); ++i) g->Scenes[i].SceneCompleted = c.completed[i];
    for (int i = 0; i < c.setLastPlayedCalls; ++i) g->SetLastPlayed();
    EXPECT_EQ(g->GetFirstUnplayed(), c.firstUnplayed);
    EXPECT_EQ(g->GetCurrentPlayedIndex(), c.currentPlayedIndex);
    // The default of -1 makes a missing key fail the check instead of passing for a stored value.
    for (auto& [key, value] : c.keys) EXPECT_EQ(engine->settings().GetInt(key, -1), value) << key;
    // Flags set directly on the list, and the queries above, must not write progress to the
    // settings; only the SetLastPlayed calls may.
    if (c.setLastPlayedCalls == 0) {
      EXPECT_FALSE(engine->settings().HasKey("Level 0"));
    }
  }
}

TEST_F(GameInstance, IndexNavigationWrapsAndNamesOutOfRangeAreEmpty) {
  Load(MenuScene(), "Menu");
  struct Nav {
    int index, next, prev;
    std::string name;
  };
  // With three levels, next of 3 is (3 + 1) % 3 = 1. The previous of -1 is the last level, 2,
  // where a plain (-1 - 1 + 3) % 3 would give 1, so a change to simple modulo arithmetic breaks
  // that row.
  for (const Nav& n : std::vector<Nav>{{0, 1, 2, "L1"}, {1, 2, 0, "L2"}, {2, 0, 1, "L3"}, {-1, 0, 2, ""}, {3, 1, 2, ""}}) {
    SCOPED_TRACE(n.index);
    EXPECT_EQ(gi()->GetNextIndex(n.index), n.next);
    EXPECT_EQ(gi()->GetPrevIndex(n.index), n.prev);
    EXPECT_EQ(gi()->GetLevelName(n.index), n.name);
  }
}

// A menu component that decides at its Start, as the main menu does, from the progress it sees.
class ProgressProbe : public qr::Component {
 public:
  // Stays empty if Start has not run or found no instance, so either case differs from every level
  // name the test expects.
  std::string firstUnplayedAtStart;
  void Start() override {
    if (GInstance* g = GInstance::Get(engine())) firstUnplayedAtStart = g->GetFirstUnplayed();
  }
};

TEST(GameInstanceProgress, ReadBackOnTheNextLaunchAndResetSticks) {
  // This is a plain TEST without the fixture, so the flow types have to be registered here, before
  // the probe's type is added.
  flow_test::RegisterFlowTestTypes();
  testing_support::UseTestTypes([](qr::Registry& r) { r.Component<ProgressProbe>("ProgressProbe"); });
  const auto folder = testing_support::TempDir("flow-progress");
  // Each launch is a new engine over the same settings folder, so only what was stored there can
  // carry progress across. The one frame lets the Start methods run before the engine is handed
  // back.
  auto launch = [&](const std::string& completedL1) {
    qr::EngineConfig c;
    c.dataDir = flow_test::FlowFixtures();
    c.settingsDir = folder;
    auto e = std::make_unique<qr::Engine>(c);
    // The probe comes first in the file, so only the instance's start order puts it after the read-back.
    std::string text = R"({"format":1,"objects":[{"components":[{"type":"ProgressProbe"}]},)" +
                       MenuScene(completedL1).substr(std::string(R"({"format":1,"objects":[)").size());
    auto def = testing_support::CompileScene(*e, text, "Menu");
    EXPECT_TRUE(e->LoadSceneNow(def));
    e->Frame();
    return e;
  };

  {
    auto e = launch("");
    GInstance* g = GInstance::Get(*e);
    // Two calls complete L1 and L2. The engine goes away at the end of the block, before the next
    // launch reads the folder.
    g->SetLastPlayed();
    g->SetLastPlayed();
  }
  {
    auto e = launch("");
    GInstance* g = GInstance::Get(*e);
    EXPECT_TRUE(g->Scenes[0].SceneCompleted);
    EXPECT_TRUE(g->Scenes[1].SceneCompleted);
    EXPECT_FALSE(g->Scenes[2].SceneCompleted);
    // The probe already saw L3 in its own Start, which shows that the stored progress was read
    // back before other components decided anything from it.
    EXPECT_EQ(e->FindObjectOfType<ProgressProbe>()->firstUnplayedAtStart, "L3");
    g->SetSkipTutorials(true);
    g->ResetAll();
    EXPECT_FALSE(g->Scenes[0].SceneCompleted);
    // A reset stores 0 rather than removing the key; a removed key would give -1 here. "Level 2"
    // gets its 0 too, though that level was never completed.
    EXPECT_EQ(e->settings().GetInt("Level 0", -1), 0);
    EXPECT_EQ(e->settings().GetInt("Level 2", -1), 0);
  }
  {
    // The zeroed keys win over an authored "completed" flag: a reset survives the launch.
    auto e = launch(R"(,"SceneCompleted":true)");
    GInstance* g = GInstance::Get(*e);
    for (auto& s : g->Scenes) EXPECT_FALSE(s.SceneCompleted) << s.SceneName;
    EXPECT_EQ(e->FindObjectOfType<ProgressProbe>()->firstUnplayedAtStart, "L1");
  }
  std::filesystem::remove_all(folder);
}

TEST_F(GameInstance, ResetAllClearsFlagsTutorialSkipAndTheLevelsIdeas) {
  Load(flow_test::LevelScene(2), "L1");
  Frames(1);
  gi()->Scenes[0].SceneCompleted = true;
  gi()->SetSkipTutorials(true);
  ld()->TogglePause();
  Frames(2);
  ASSERT_EQ(ld()->IdeasSpawned, 1);
  // The reference turns false once the idea is destroyed, so it can be tested after the reset
  // without touching a dead object.
  qr::Ref<qr::GameObject> idea = ld()->Ideas[0];
  ASSERT_TRUE(idea);

  gi()->ResetAll();
  EXPECT_FALSE(gi()->Scenes[0].SceneCompleted);
  EXPECT_FALSE(gi()->SkipTutorials());
  EXPECT_EQ(gi()->currentLevelData(), nullptr);
  EXPECT_EQ(engine->settings().GetInt("Level 1", -1), 0);
  // The idea is checked only after another frame, whereas the flags, the keys and the current
  // level are expected to be cleared as soon as ResetAll returns.
  Frames(1);
  EXPECT_FALSE(idea);
}

TEST_F(GameInstance, SkipTutorials) {
  struct Case {
    bool onlyInFirst, value;
    std::string scene;
    bool expected;
  };
  // With the restriction on, the setting counts only in L1, the first level of the list; with it
  // off, it counts in L2 as well. A cleared setting gives false either way.
  const std::vector<Case> cases = {
      {true, true, "L1", true},    {true, true, "L2", false},  {true, true, "Menu", false},
      {true, false, "L1", false},  {false, true, "L2", true},  {false, false, "L1", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scene + (c.onlyInFirst ? " only-in-first" : " anywhere") + (c.value ? " set" : " clear"));
    engine = testing_support::MakeEngine(flow_test::FlowFixtures());
    // The scene text is the same for each scene name; only the name it is loaded under changes,
    // and the answer must follow that name.
    Load(MenuScene("", std::string(R"(,"SkipTutorialsOnlyInFirst":)") + (c.onlyInFirst ? "true" : "false")), c.scene);
    gi()->SetSkipTutorials(c.value);
    EXPECT_EQ(gi()->SkipTutorials(), c.expected);
  }
}

TEST_F(GameInstance, PortraitFreezesPlayPausesAudioAndRestoresTheFastForwardScale) {
  Load(flow_test::LevelScene(3), "L1");
  Frames(1);
  ld()->TogglePause();
  Frames(1);
  ASSERT_EQ(ld()->IdeasSpawned, 1);
  // The level runs at its fast-forward speed when the pause begins, so the scale to be restored
  // differs from the normal 1.
  engine->time().SetTimeScale(ld()->GameSpeedScaleFast);

  engine->SetScreenSize(720, 1280);
  Frames(1);  // the pause begins at this frame's Update
  EXPECT_TRUE(gi()->isPausedGlobal());
  EXPECT_TRUE(ld()->IsGamePaused());
  EXPECT_TRUE(engine->GetSystem<qr::AudioSystem>()->IsPaused());
  // Something resets the scale meanwhile (a fade's start does); the pause remembers the one it began with.
  engine->time().SetTimeScale(1);
  // At scale 1 this is 200 fixed steps, long enough for a spawner that ignored the pause to give
  // itself away.
  Frames(200);
  EXPECT_EQ(ld()->IdeasSpawned, 1) << "the spawner must not run while the phone is upright";

  engine->SetScreenSize(1280, 720);
  Frames(1);
  EXPECT_FALSE(gi()->isPausedGlobal());
  EXPECT_FALSE(ld()->IsGamePaused());
  EXPECT_FALSE(engine->GetSystem<qr::AudioSystem>()->IsPaused());
  // The scale was set to 1 during the pause, so 2 can only come from the value remembered when the
  // pause began.
  EXPECT_FLOAT_EQ(engine->time().TimeScale(), 2.0f);

  // SetPausedGlobal switches the same way, whatever the screen says.
  gi()->SetPausedGlobal(true);
  // No frame has run since the call, so SetPausedGlobal must switch the pause itself rather than
  // leave it to the next Update.
  EXPECT_TRUE(ld()->IsGamePaused());
  engine->time().SetTimeScale(1);
  gi()->SetPausedGlobal(false);
  EXPECT_FLOAT_EQ(engine->time().TimeScale(), 2.0f);
  EXPECT_FALSE(engine->GetSystem<qr::AudioSystem>()->IsPaused());
}

TEST_F(GameInstance, OpenScoreLevelErrorsLoadNothing) {
  struct Case {
    const char* name;
    std::string scene;
    std::string error;
  };
  // The first case is loaded as "L1" like the second, so the error depends on there being no
  // LevelData and not on the scene's name.
  const std::vector<Case> cases = {
      {"outside a level", MenuScene(), "LevelData is not Set! is this a GameLevel?"},
      {"no result scene named", flow_test::LevelScene(1, R"(,"ScoreScreenName":"")"), "empty score screen scene name!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine = testing_support::MakeEngine(flow_test::FlowFixtures());
    Load(c.scene, "L1");
    Frames(1);
    // A scale other than 1 shows whether a failed request still resets the time, as a successful
    // one does.
    engine->time().SetTimeScale(2);
    // Capturing starts after the load and the first frame, so only messages from the request
    // itself are counted.
    qr::LogCapture log;
    gi()->OpenScoreLevel();
    EXPECT_EQ(log.Count(qr::LogLevel::Error, c.error), 1);
    EXPECT_FALSE(engine->SceneLoadPending());
    EXPECT_FALSE(engine->stopRequested());
    EXPECT_FLOAT_EQ(engine->time().TimeScale(), 2.0f);
  }
}

TEST_F(GameInstance, TransitionToScoreWithoutFadeScreenLoadsAtOnceAndEndsTheRun) {
  Load(flow_test::LevelScene(1), "L1");
  Frames(1);
  engine->time().SetTimeScale(2);
  gi()->TransitionToScore();
  EXPECT_TRUE(engine->SceneLoadPending());
  EXPECT_TRUE(engine->stopRequested());
  EXPECT_FLOAT_EQ(engine->time().TimeScale(), 1.0f);
  // The load is only queued by the call; this frame carries it out and makes the result scene
  // active.
  Frames(1);
  EXPECT_EQ(engine->ActiveSceneName(), "Result");
  // The finished level stays readable for the result screen.
  ASSERT_NE(ld(), nullptr);
  // The controller went with its scene, yet the instance still hands it out. Code that uses it
  // after the change must expect a destroyed component whose data can be read but which no longer
  // plays.
  EXPECT_TRUE(ld()->IsDestroyed());
  EXPECT_EQ(ld()->placeables.size(), 4u);
  auto report = engine->BuildReport();
  EXPECT_EQ(report["resultScene"], "Result");
  EXPECT_EQ(report["ideasToSpawn"], 1);
}

TEST_F(GameInstance, DirectSceneChangesResetTheTimeScale) {
  struct Case {
    const char* name;
    std::function<void(GInstance&)> call;
    std::string scene;
  };
  // All cases start in L2 with nothing completed. The next level is therefore L1, the first
  // unplayed one, and not L3, the one that follows in the list.
  const std::vector<Case> cases = {
      {"next level", [](GInstance& g) { g.NextLevel(); }, "L1"},
      {"restart level", [](GInstance& g) { g.RestartLevel(); }, "L2"},
      {"main menu", [](GInstance& g) { g.OpenMainMenuLevel(); }, "Menu"},
      {"reset game without fade", [](GInstance& g) { g.TransitionResetGame(); }, "Menu"},
      {"next without fade", [](GInstance& g) { g.TransitionToNextLVL(); }, "L1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine = testing_support::MakeEngine(flow_test::FlowFixtures());
    Load(MenuScene(), "L2");
    engine->time().SetTimeScale(2);
    c.call(*gi());
    // Checked before the frame, so the scale has to be reset by the call itself and not by the
    // scene that loads afterwards.
    EXPECT_FLOAT_EQ(engine->time().TimeScale(), 1.0f);
    Frames(1);
    EXPECT_EQ(engine->ActiveSceneName(), c.scene);
    EXPECT_NE(gi(), nullptr) << "the instance survives the load";
  }
}

TEST_F(GameInstance, TransitionSoundsGoThroughTheInstancesPlayer) {
  Load(R"({"format":1,"objects":[)" + flow_test::GameInstanceObject() + "]}", "L2");
  auto* sounds = gi()->GetComponent<flow_test::FakeSounds>();
  ASSERT_NE(sounds, nullptr);
  // No frame runs between these calls, so the queued scene changes are not carried out and one
  // player collects the sounds in call order.
  gi()->TransitionResetLVL();
  gi()->TransitionToMainMenu();
  gi()->TransitionToScore();  // no sound, and outside a level: only the error
  gi()->TransitionResetGame();
  EXPECT_EQ(sounds->played,
            (std::vector<std::string>{"event_reset_level", "event_level_transition", "event_reset_game"}));
}

TEST_F(GameInstance, ASecondInstanceDestroysItselfAndTheFirstKeepsItsProgress) {
  Load(MenuScene(), "Menu");
  GInstance* first = gi();
  first->SetLastPlayed();
  first->SetSkipTutorials(true);

  const std::string second = R"({"format":1,"objects":[{"id":"copy","components":[{"type":"GInstance",
    "MainMenuSceenName":"Elsewhere","Scenes":[{"SceneName":"X1"}]}]}]})";
  Load(second, "Menu");
  // The second instance is given a frame to remove itself. Its menu name and one-entry list differ
  // from the first's, so any value copied over would show in the checks below.
  Frames(1);
  EXPECT_EQ(gi(), first);
  EXPECT_EQ(engine->FindObjectsOfType<GInstance>(true).size(), 1u);
  ASSERT_EQ(first->Scenes.size(), 3u);
  EXPECT_TRUE(first->Scenes[0].SceneCompleted);
  EXPECT_EQ(first->MainMenuSceenName, "Menu");
  EXPECT_EQ(first->GetFirstUnplayed(), "L2");
}

TEST_F(GameInstance, StartClearsLastInsertedEntries) {
  Load(R"({"format":1,"objects":[{"components":[{"type":"GInstance","Scenes":[
    {"SceneName":"L1","lastInserted":{"ID":4,"Placing":2,"Name":"Ada","Score":300},
     "scores":[{"ID":1,"Placing":1,"Name":"Bo","Score":900}]}]}]}]})",
       "Menu");
  // The authored entry is still there right after the load; the clearing belongs to Start, which
  // runs in the next frame.
  ASSERT_EQ(gi()->Scenes[0].lastInserted->Name, "Ada");
  Frames(1);
  auto& entry = gi()->Scenes[0];
  // The entry is emptied but not removed, so code that reads it after Start finds zeros and an
  // empty name, not null. The scores list is left as authored.
  ASSERT_TRUE(entry.lastInserted);
  EXPECT_EQ(entry.lastInserted->ID, 0);
  EXPECT_EQ(entry.lastInserted->Score, 0);
  EXPECT_EQ(entry.lastInserted->Name, "");
  ASSERT_EQ(entry.scores.size(), 1u);
  EXPECT_EQ(entry.scores[0]->Score, 900);
}

TEST_F(GameInstance, BadLevelListDataNamesTheFieldAndPath) {
  auto errors = testing_support::CompileErrors(*engine, R"({"format":1,"objects":[{"components":[{"type":"GInstance",
    "Scenes":[{"SceneName":"L1"},{"SceneName":7,"Completed":true}]}]}]})");
  // Both mistakes are reported in one pass: the wrong type of SceneName does not stop the check
  // from reaching the unknown field beside it.
  ASSERT_EQ(errors.size(), 2u);
  const std::string all = errors[0] + "\n" + errors[1];
  EXPECT_NE(all.find("<test>: $.objects[0].components[0].Scenes[1].SceneName: expected a string"), std::string::npos)
      << all;
  EXPECT_NE(all.find("<test>: $.objects[0].components[0].Scenes[1].Completed: unknown field of SceneDatas"),
            std::string::npos)
      << all;
}

TEST_F(GameInstance, PartnerLinks) {
  Load(MenuScene("", R"(,"OrvaneUrl":"https://orvane.example/","MoskelUrl":"https://moskel.example/")"), "Menu");
  std::vector<std::string> opened;
  // The hook stands in for opening a browser and collects the addresses in a local list; the
  // fixture's TearDown removes it.
  FlowHooks::openUrl = [&](const std::string& a) { opened.push_back(a); };
  qr::LogCapture log;
  gi()->PrepareOrvaneLinkOpen();
  gi()->prepareMoskelLinkOpen();
  gi()->PrepareHaldrekLinkOpen();  // no address authored
  gi()->LogoOrvanePressed();
  gi()->LogoHaldrekPressed();
  // Three links are requested but only two have an address, and the third must not reach the hook.
  // The two logo presses open nothing and log one error each.
  EXPECT_EQ(opened, (std::vector<std::string>{"https://orvane.example/", "https://moskel.example/"}));
  EXPECT_EQ(log.Count(qr::LogLevel::Error, "Links can't be opened on click!"), 2);
}

}  // namespace
