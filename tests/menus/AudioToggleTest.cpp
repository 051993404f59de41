// The mute and fullscreen toggles of the shipped menus: the mute choice kept in the settings store across launches
// and through scene changes, the stored values read as the key says, and both toggles showing their state by their
// sprites. Launches are engines made one after another over the same settings folder, as the game is started again.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "menus/AudioMuteBtn.h"
#include "runtime/Engine.h"
#include "runtime/Replay.h"
#include "runtime/RuntimeModules.h"
#include "runtime/audio/AudioSystem.h"
#include "runtime/canvas/CanvasSystem.h"
#include "runtime/canvas/Image.h"
#include "runtime/canvas/RectTransform.h"
#include "runtime/canvas/Toggle.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

constexpr int kSettle = 30;  // the fade-in of a loaded scene and a little

class AudioToggles : public testing::Test {
 protected:
  void SetUp() override { settingsDir = testing_support::TempDir("mute"); }
  void TearDown() override {
    engine.reset();
    fs::remove_all(settingsDir);
  }

  // Starts the game again: a new engine over the same settings folder, booted into the main menu.
  void Launch() {
    engine.reset();
    qr::EngineConfig config;
    config.dataDir = testing_support::DataDir();
    config.settingsDir = settingsDir;
    engine = std::make_unique<qr::Engine>(config);
    qr::InstallRuntimeSystems(*engine);
    ASSERT_TRUE(engine->LoadSceneNow("MainMenu"));
    Frames(kSettle);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine->Frame();
  }
  quill::AudioMuteBtn* Toggles() { return engine->FindObjectOfType<quill::AudioMuteBtn>(); }
  float Volume() { return engine->GetSystem<qr::AudioSystem>()->MasterVolume(); }
  int Stored() { return engine->settings().GetInt("muted", -1); }
  std::string Sprite(const qr::Asset<qr::Sprite>& s) {
    if (!s) return "none";
    return fs::path(s->path).stem().string();
  }
  void Tap(qr::GameObject* go) {
    qr::CanvasSystem::Of(*engine)->Layout();
    qr::Rect r = go->GetComponent<qr::RectTransform>()->screenRect();
    const float x = r.x + r.width / 2, y = engine->screenHeight() - (r.y + r.height / 2);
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
  // What the mute toggle shows: its picture, its hover and its pressed look.
  std::vector<std::string> MuteLooks() {
    quill::AudioMuteBtn* t = Toggles();
    return {Sprite(t->buttonImage->sprite), Sprite(t->toggle->spriteState.highlightedSprite),
            Sprite(t->toggle->spriteState.pressedSprite)};
  }

  fs::path settingsDir;
  std::unique_ptr<qr::Engine> engine;
};

const std::vector<std::string> kSoundOn{"sound_on", "sound_on_hover", "sound_on_pressed"};
const std::vector<std::string> kMuted{"sound_off", "sound_off_hover", "sound_off_pressed"};

TEST_F(AudioToggles, TheMuteChoiceIsKeptAcrossLaunches) {
  Launch();
  ASSERT_NE(Toggles(), nullptr) << "the main menu has the toggles";
  EXPECT_FALSE(Toggles()->muted);
  EXPECT_EQ(MuteLooks(), kSoundOn);
  EXPECT_FLOAT_EQ(Volume(), 1);

  Tap(Toggles()->toggle->gameObject());
  EXPECT_TRUE(Toggles()->muted);
  EXPECT_FLOAT_EQ(Volume(), 0) << "silent at once";
  EXPECT_EQ(Stored(), 1);
  EXPECT_EQ(MuteLooks(), kMuted);

  Launch();
  EXPECT_TRUE(Toggles()->muted) << "still muted after a restart";
  EXPECT_TRUE(Toggles()->toggle->isOn());
  EXPECT_EQ(MuteLooks(), kMuted);
  EXPECT_FLOAT_EQ(Volume(), 0);

  Tap(Toggles()->toggle->gameObject());
  EXPECT_FLOAT_EQ(Volume(), 1);
  Launch();
  EXPECT_FALSE(Toggles()->muted);
  EXPECT_EQ(MuteLooks(), kSoundOn);
  EXPECT_FLOAT_EQ(Volume(), 1);
}

TEST_F(AudioToggles, StoredValuesReadAsTheKeySaysAndAreWrittenBack) {
  struct Case {
    int stored;  // -1: no key
    bool muted;
    int rewritten;
  };
  const Case cases[] = {{-1, false, 0}, {0, false, 0}, {1, true, 1}, {2, false, 0}, {-7, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE("stored " + std::to_string(c.stored));
    engine.reset();  // the game is not running while the store is edited
    {
      qr::Settings store(settingsDir);
      if (c.stored == -1) store.DeleteKey("muted");
      else store.SetInt("muted", c.stored);
      store.Save();
    }
    Launch();
    EXPECT_EQ(Toggles()->muted, c.muted);
    EXPECT_EQ(Toggles()->toggle->isOn(), c.muted);
    EXPECT_FLOAT_EQ(Volume(), c.muted ? 0 : 1);
    EXPECT_EQ(Stored(), c.rewritten);
    EXPECT_EQ(MuteLooks(), c.muted ? kMuted : kSoundOn);
  }
}

TEST_F(AudioToggles, AMutedGameStaysSilentThroughSceneChanges) {
  Launch();
  Tap(Toggles()->toggle->gameObject());
  ASSERT_FLOAT_EQ(Volume(), 0);
  engine->LoadScene("Level1");
  for (int i = 0; i < 3 * kSettle; ++i) {
    engine->Frame();
    ASSERT_FLOAT_EQ(Volume(), 0) << "frame " << i << " of the change into the level";
  }
  EXPECT_EQ(engine->ActiveSceneName(), "Level1");
}

TEST_F(AudioToggles, AChangeThatRepeatsTheStateDoesNothing) {
  Launch();
  quill::AudioMuteBtn* t = Toggles();
  engine->settings().SetInt("muted", 5);  // behind the toggle's back: a write would show
  t->OnMuteButtonClicked();
  EXPECT_EQ(Stored(), 5);
  t->toggle->SetIsOnWithoutNotify(true);
  t->OnMuteButtonClicked();
  EXPECT_EQ(Stored(), 1);
  EXPECT_TRUE(t->muted);
}

TEST_F(AudioToggles, FullscreenIsAskedOfTheWindowAndShownAsTheWindowReports) {
  Launch();
  quill::AudioMuteBtn* t = Toggles();
  auto looks = [&] {
    return std::vector<std::string>{Sprite(t->fullscreenButtonImage->sprite),
                                    Sprite(t->fullscreenToggle->spriteState.highlightedSprite),
                                    Sprite(t->fullscreenToggle->spriteState.pressedSprite)};
  };
  const std::vector<std::string> windowed{"fullscreen_off", "fullscreen_off_hover", "fullscreen_off_pressed"};
  const std::vector<std::string> full{"fullscreen_on", "fullscreen_on_hover", "fullscreen_on_pressed"};

  // Headless there is no window: a click changes nothing, and the toggle says so.
  EXPECT_EQ(looks(), windowed);
  Tap(t->fullscreenToggle->gameObject());
  EXPECT_FALSE(engine->IsFullscreen());
  EXPECT_FALSE(t->fullscreenToggle->isOn());
  EXPECT_EQ(looks(), windowed);

  // A window that follows every request, and one that refuses.
  std::vector<bool> asked;
  engine->SetFullscreenSwitch([&](bool on) { asked.push_back(on); return on; }, false);
  Tap(t->fullscreenToggle->gameObject());
  EXPECT_TRUE(engine->IsFullscreen());
  EXPECT_TRUE(t->fullscreenToggle->isOn());
  EXPECT_EQ(looks(), full);
  Tap(t->fullscreenToggle->gameObject());
  EXPECT_FALSE(engine->IsFullscreen());
  EXPECT_EQ(looks(), windowed);
  EXPECT_EQ(asked, (std::vector<bool>{true, false}));

  engine->SetFullscreenSwitch([](bool) { return false; }, false);
  Tap(t->fullscreenToggle->gameObject());
  EXPECT_EQ(looks(), windowed) << "what the platform reports, not what was asked";
  engine->SetFullscreenSwitch(nullptr, false);
}

}  // namespace
