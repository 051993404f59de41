// The reset dialog of the shipped HUD, driven by taps in a shipped level: it opens with its sound, and each of its
// three ways (restart the level, reset the game, cancel) does what it says.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "flow/GInstance.h"
#include "flow/ISoundPlayer.h"
#include "flow/LevelData.h"
#include "menus/ResetGameScreen.h"
#include "runtime/Engine.h"
#include "runtime/Log.h"
#include "runtime/Replay.h"
#include "runtime/canvas/Button.h"
#include "runtime/canvas/CanvasSystem.h"
#include "runtime/canvas/RectTransform.h"
#include "runtime/canvas/Text.h"
#include "support/TestSupport.h"
#include "ui/IngameCanvas.h"

namespace {

// Each test boots a fresh engine through the main menu into Level1, then finds a button by the
// operation its click calls, taps its centre with a parsed replay, and checks the dialog, the
// active scene, the stored progress and the sounds heard. Enter does more than load a scene: it
// puts the recorder back in place and looks up the HUD and dialog anew, so a test that goes on
// tapping in another level has to go through it. Heard empties the record as it reads it, so
// calling it just before a tap leaves only that tap's sounds for the next call. The last test
// builds its own engine without a game instance and calls the handlers directly.
constexpr int kSettle = 30;  // a 0.5 s fade and a little

// Takes the place of the game instance's sound player, so a test hears which sounds the dialog asks for.
class SoundRecorder : public qr::Component, public quill::ISoundPlayer {
 public:
  std::vector<std::string> played;
  void PlaySound(const std::string& id) override { played.push_back(id); }
  // The audio source is ignored, so both overloads leave the same record.
  void PlaySound(const std::string& id, qr::AudioSource*) override { played.push_back(id); }
};

class ResetDialog : public testing::Test {
 protected:
  // The main menu comes first because the recorder is added to the game instance's object, which
  // has to exist by then. The same recorder pointer is handed back after every later load, so that
  // object must outlive scene changes.
  void SetUp() override {
    engine = testing_support::MakeEngine();
    ASSERT_TRUE(engine->LoadSceneNow("MainMenu"));
    Frames(1);
    recorder = GInstance()->gameObject()->AddComponent<SoundRecorder>();
    Enter("Level1");
  }
  quill::GInstance* GInstance() const { return quill::GInstance::Get(*engine); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine->Frame();
  }
  void Enter(const std::string& scene) {
    engine->LoadScene(scene);
    Frames(kSettle);
    ASSERT_EQ(engine->ActiveSceneName(), scene);
    GInstance()->sounds = recorder;  // every scene load takes the instance's own player back
    // The previous scene's HUD and dialog must not be used after a load, so both pointers are
    // looked up again here.
    hud = engine->FindObjectOfType<quill::IngameCanvas>();
    ASSERT_NE(hud, nullptr);
    dialog = hud->resetGamePanel.Get();
    ASSERT_NE(dialog, nullptr);
    // A level that opens with a tutorial: skipped, as a player in a hurry would.
    if (ButtonCalling("OnSkipTutorialPressed")) {
      Tap("OnSkipTutorialPressed");
      Frames(1);
      recorder->played.clear();
    }
  }
  // A shown button whose click calls `operation`.
  qr::GameObject* ButtonCalling(const std::string& operation) const {
    for (qr::Button* b : engine->FindObjectsOfType<qr::Button>())
      for (const auto& call : b->onClick.calls)
        if (call.operation && call.operation->name == operation) return b->gameObject();
    // Null is an ordinary answer for Enter, which uses it to ask whether there is a tutorial, but
    // a failure for Tap.
    return nullptr;
  }
  // A failed ASSERT leaves only this function, so the calling test carries on with its next line.
  void Tap(const std::string& operation) {
    qr::GameObject* go = ButtonCalling(operation);
    ASSERT_NE(go, nullptr) << "no shown button calls " << operation;
    // The button's rectangle is read right after a layout pass, so a panel shown a moment ago is
    // tapped where it now stands.
    qr::CanvasSystem::Of(*engine)->Layout();
    qr::Rect r = go->GetComponent<qr::RectTransform>()->screenRect();
    // Screen rectangles grow upwards and the tap's y counts from the top, so y is flipped: at a
    // height of 720, a button at y 100 and 40 high has its centre at 120, which becomes 600.
    const float x = r.x + r.width / 2, y = engine->screenHeight() - (r.y + r.height / 2);
    // Press and release carry the current frame number, so the single Frame call below handles the
    // whole tap.
    const long long f = engine->time().FrameCount();
    const std::string text = "quillory-replay 1\n" + std::to_string(f) + " down " + std::to_string(x) + " " +
                             std::to_string(y) + "\n" + std::to_string(f) + " up " + std::to_string(x) + " " +
                             std::to_string(y) + "\n";
    qr::Replay replay;
    std::vector<std::string> errors;
    ASSERT_TRUE(qr::Replay::Parse(text, "<tap>", replay, errors));
    for (auto& e : replay.events) engine->input().Push(e);
    Frames(1);
  }
  // Returns the sounds in the order they were asked for and starts a new record. A tap that left
  // ui_button_push and ui_open_menu gives just ui_open_menu.
  std::vector<std::string> Heard() {
    std::vector<std::string> out;
    for (auto& id : recorder->played)
      if (id != "ui_button_push") out.push_back(id);  // every button clicks; the dialog's own sounds are the rest
    recorder->played.clear();
    return out;
  }

  std::unique_ptr<qr::Engine> engine;
  SoundRecorder* recorder = nullptr;
  quill::IngameCanvas* hud = nullptr;
  qr::GameObject* dialog = nullptr;
};

TEST_F(ResetDialog, OpensFromTheResetButtonWithItsLabelsAndSound) {
  EXPECT_FALSE(dialog->activeSelf()) << "hidden until asked for";
  Heard();
  Tap("OnOpenResetPanel");
  EXPECT_TRUE(dialog->activeSelf());
  EXPECT_EQ(Heard(), (std::vector<std::string>{"ui_open_menu"}));
  std::vector<std::string> labels;
  for (qr::Text* t : dialog->GetComponentsInChildren<qr::Text>()) labels.push_back(t->text);
  for (const char* expected : {"Take a breather", "Restart level", "Reset game", "Cancel", "Sound", "Fullscreen"})
    EXPECT_NE(std::find(labels.begin(), labels.end(), expected), labels.end()) << expected << " (texts from the table)";
}

TEST_F(ResetDialog, CancelHidesItAndOpeningAgainPlaysTheOpeningSoundAgain) {
  Tap("OnOpenResetPanel");
  Heard();
  Tap("OnCancel");
  EXPECT_FALSE(dialog->activeSelf());
  EXPECT_EQ(Heard(), (std::vector<std::string>{"ui_close_menu"}));
  EXPECT_EQ(engine->ActiveSceneName(), "Level1");
  Tap("OnOpenResetPanel");
  EXPECT_TRUE(dialog->activeSelf());
  EXPECT_EQ(Heard(), (std::vector<std::string>{"ui_open_menu"}));
}

TEST_F(ResetDialog, RestartLevelLoadsTheLevelAgainFromItsStart) {
  quill::LevelData* before = quill::GInstance::LD(*engine);
  Tap("OnPlayClicked");  // the level runs: ideas walk and the clock counts
  Frames(150);
  // Without an idea spawned before the restart, the later check for zero would prove nothing.
  ASSERT_GT(before->IdeasSpawned, 0);
  // Copied now, because the old level data must not be read once the scene has been replaced;
  // afterwards its pointer is only compared.
  const float playedFor = before->PlayTime;
  Tap("OnOpenResetPanel");
  EXPECT_FALSE(before->IsInBuildMode());
  Heard();
  Tap("OnResetLevel");
  EXPECT_EQ(Heard(), (std::vector<std::string>{"event_reset_level"}));
  // Waits for the load that the dialog asked for. Enter would load the scene itself and so hide a
  // restart that never happened.
  Frames(2 * kSettle);
  EXPECT_EQ(engine->ActiveSceneName(), "Level1");
  quill::LevelData* after = quill::GInstance::LD(*engine);
  ASSERT_NE(after, before) << "a new level controller";
  EXPECT_EQ(after->IdeasSpawned, 0);
  EXPECT_TRUE(after->IsGamePaused()) << "a level starts paused";
  EXPECT_LT(after->PlayTime, playedFor) << "the level clock started again";
  EXPECT_EQ(GInstance()->Scenes[0].SceneCompleted, false) << "progress is untouched";
}

TEST_F(ResetDialog, ResetGameForgetsTheProgressAndOpensTheMainMenu) {
  // Level1 done, now in Level2.
  GInstance()->SetLastPlayed();
  Enter("Level2");
  // Progress has to be stored as 1 first, or the 0 expected after the reset would show no change.
  ASSERT_EQ(engine->settings().GetInt("Level 0"), 1);
  Tap("OnOpenResetPanel");
  Heard();
  Tap("OnResetGame");
  EXPECT_EQ(Heard(), (std::vector<std::string>{"event_reset_game"}));
  Frames(2 * kSettle);
  EXPECT_EQ(engine->ActiveSceneName(), "MainMenu");
  EXPECT_EQ(GInstance()->Scenes[0].SceneCompleted, false);
  // With -1 as the fallback, a missing key does not pass for a stored 0.
  EXPECT_EQ(engine->settings().GetInt("Level 0", -1), 0) << "and the store forgets it too";
  EXPECT_EQ(GInstance()->GetFirstUnplayed(), "Level1");
}

TEST_F(ResetDialog, WithoutAGameInstanceEachWayWarnsAndDoesNothing) {
  auto bare = testing_support::MakeEngine();
  auto def = testing_support::CompileScene(*bare, R"({"format":1,"objects":[
    {"id":"dialog","components":[{"type":"ResetGameScreen"}]}]})");
  ASSERT_TRUE(bare->LoadSceneNow(def));
  bare->Frame();
  auto* screen = bare->FindObjectOfType<quill::ResetGameScreen>();
  // Capturing starts after the scene has loaded and run a frame, so only the two calls below can
  // add to the counts.
  qr::LogCapture log;
  screen->OnResetLevel();
  screen->OnResetGame();
  EXPECT_EQ(log.Count(qr::LogLevel::Warning, "No game instance: OnResetLevel does nothing"), 1);
  EXPECT_EQ(log.Count(qr::LogLevel::Warning, "No game instance: OnResetGame does nothing"), 1);
}

}  // namespace
