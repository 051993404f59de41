// The HUD without the tool bar: play and fast-forward on the time scale and the level's pause, the play and fast
// buttons' looks, the score count-up, the idea counter, outlined labels and disabled button labels.
#include <gtest/gtest.h>

#include "flow/GInstance.h"
#include "flow/LevelData.h"
#include "runtime/Engine.h"
#include "runtime/Log.h"
#include "runtime/audio/AudioSource.h"
#include "runtime/canvas/Button.h"
#include "runtime/canvas/Image.h"
#include "runtime/canvas/Text.h"
#include "services/SoundInstance.h"
#include "services/SoundPlayer.h"
#include "support/TestSupport.h"
#include "ui/ButtonTextUpdate.h"
#include "ui/IngameCanvas.h"
#include "ui/OutlinedText.h"
#include "ui/ScoreDisplay.h"
#include "ui/ToggleButtonGraphics.h"

using namespace quill;
using testing_support::CompileScene;
using testing_support::MakeEngine;

namespace {

// Sprites are told apart by path, so any shipped picture will do for each look.
std::string S(const char* name) { return std::string(R"({"asset":"sprites/ui/)") + name + R"(.svg"})"; }

// Loads a small scene with a game, a level and a HUD whose references are wired by object id, then
// runs one frame before each test. Tests call the HUD's handlers directly and read the widgets, so
// no pointer input is involved. The score label has a separate outline copy while the idea counter
// has none, and no tool buttons are wired.
class Hud : public ::testing::Test {
 protected:
  void SetUp() override {
    engine = MakeEngine();
    // References name an object id together with a component type. The play toggle has sprites for
    // normal, hovered and pressed in both states but none for disabled, and the level's fast
    // factor of 2.5 is the number the speed tests expect.
    const std::string scene = R"({"format":1,"objects":[
      {"id":"game","components":[{"type":"GInstance"}]},
      {"id":"level","components":[{"type":"LevelData","GameSpeedScaleFast":2.5,"IdeasToSpawn":3,
        "canvas":{"object":"hud","component":"IngameCanvas"}}]},
      {"id":"hud","components":[{"type":"Canvas"},
        {"type":"IngameCanvas","soundBank":{"asset":"sounds/SoundBank.bank"},
         "soundPlayerBase":{"object":"pool","component":"SoundPlayer"},
         "playBtnGraphics":{"object":"play","component":"ToggleButtonGraphics"},
         "playImage":{"object":"play","component":"Image"},"playButton":{"object":"play","component":"Button"},
         "FastBtn":{"object":"fast","component":"Button"},
         "HelpButton":{"object":"help","component":"Button"},"HelpButtonImage":{"object":"help","component":"Image"},
         "ScoreTextElement":{"object":"score","component":"ScoreDisplay"},
         "IdeaCounterTextElement":{"object":"counter","component":"OutlinedText"}}],
       "children":[
        {"id":"play","components":[{"type":"Image","sprite":)" + S("play") + R"(},
          {"type":"Button","transition":"SpriteSwap","spriteState":{"highlightedSprite":)" + S("play_hover") +
                              R"(,"pressedSprite":)" + S("play_pressed") + R"(,"disabledSprite":)" + S("play_disabled") + R"(}},
          {"type":"ToggleButtonGraphics","ActiveNormal":)" + S("play") + R"(,"ActiveHovered":)" + S("play_hover") +
                              R"(,"ActivePressed":)" + S("play_pressed") + R"(,"InActiveNormal":)" + S("pause") +
                              R"(,"InActiveHovered":)" + S("pause_hover") + R"(,"InActivePressed":)" + S("pause_pressed") + R"(}]},
        {"id":"fast","components":[{"type":"Image","sprite":)" + S("fast") + R"(},
          {"type":"Button","transition":"SpriteSwap","spriteState":{"highlightedSprite":)" + S("fast_hover") +
                              R"(,"pressedSprite":)" + S("fast_pressed") + R"(,"selectedSprite":)" + S("fast") +
                              R"(,"disabledSprite":)" + S("fast_disabled") + R"(}}]},
        {"id":"help","components":[{"type":"Image","color":[1,0.5,0.25,1]},{"type":"Button"}]},
        {"id":"score","components":[{"type":"ScoreDisplay","text":{"object":"scoreLabel","component":"OutlinedText"}},
          {"type":"SoundBankPlayer","sounds":{"asset":"sounds/SoundBank.bank"}},{"type":"AudioSource"}],
         "children":[{"id":"scoreLabel","components":[{"type":"OutlinedText","MainText":{"object":"scoreMain","component":"Text"},
                        "Outline":{"object":"scoreOutline","component":"Text"}}],
                      "children":[{"id":"scoreOutline","components":[{"type":"Text"}]},{"id":"scoreMain","components":[{"type":"Text"}]}]}]},
        {"id":"counter","components":[{"type":"Text"},{"type":"OutlinedText","MainText":{"object":"counter","component":"Text"}},
          {"type":"Animator","controller":{"asset":"animations/ui/IdeaCounter.json"}}]}]},
      {"id":"pool","components":[{"type":"SoundPlayer"}]}]})";
    auto def = CompileScene(*engine, scene);
    // A fatal failure in SetUp keeps GoogleTest from running the test body, so the tests can use
    // hud and level without checking them again.
    ASSERT_TRUE(def);
    ASSERT_TRUE(engine->LoadSceneNow(def));
    engine->Frame();
    hud = engine->FindObjectOfType<IngameCanvas>();
    level = GInstance::LD(*engine);
    ASSERT_NE(hud, nullptr);
    ASSERT_NE(level, nullptr);
  }
  template <class T>
  T* On(const std::string& name) {
    return engine->Find(name)->GetComponent<T>();
  }
  std::string SpriteOf(const qr::Asset<qr::Sprite>& s) { return s ? s->path : "none"; }
  // The sound instances the HUD's pool has played, newest last, by clip path.
  int PoolSize() { return On<SoundPlayer>("pool")->InstanceCount(); }

  std::unique_ptr<qr::Engine> engine;
  IngameCanvas* hud = nullptr;
  LevelData* level = nullptr;
};

TEST_F(Hud, PlayTogglesThePauseAndShowsTheMatchingLook) {
  ASSERT_TRUE(level->IsGamePaused()) << "a level starts paused";
  auto* image = On<qr::Image>("play");
  auto* button = On<qr::Button>("play");
  EXPECT_EQ(SpriteOf(image->sprite), "sprites/ui/play.svg");

  hud->OnPlayClicked();
  EXPECT_FALSE(level->IsGamePaused());
  EXPECT_EQ(SpriteOf(image->sprite), "sprites/ui/pause.svg");
  EXPECT_EQ(SpriteOf(button->spriteState.highlightedSprite), "sprites/ui/pause_hover.svg");
  EXPECT_EQ(SpriteOf(button->spriteState.pressedSprite), "sprites/ui/pause_pressed.svg");
  // The toggle component is given no disabled sprites, so the one authored on the Button has to
  // survive the swap of the other looks.
  EXPECT_EQ(SpriteOf(button->spriteState.disabledSprite), "sprites/ui/play_disabled.svg") << "disabled look stays";

  hud->OnPlayClicked();
  EXPECT_TRUE(level->IsGamePaused());
  EXPECT_EQ(SpriteOf(image->sprite), "sprites/ui/play.svg");
  EXPECT_EQ(SpriteOf(button->spriteState.highlightedSprite), "sprites/ui/play_hover.svg");
}

TEST_F(Hud, FastForwardSwitchesTheTimeScaleWithItsSoundAndLooksPressedWhileFast) {
  auto* image = On<qr::Image>("fast");
  auto* button = On<qr::Button>("fast");
  struct Step {
    float scale;
    const char* image;
    const char* hover;
  };
  // The presses take the speed from 1 to 2.5, back to 1 and to 2.5 again; the third shows that
  // switching back leaves nothing behind. While fast, hovered and normal share the pressed
  // picture, so pointing at the button does not make it look released.
  const Step steps[] = {{2.5f, "fast_pressed", "fast_pressed"}, {1.0f, "fast", "fast_hover"},
                        {2.5f, "fast_pressed", "fast_pressed"}};
  int played = PoolSize();
  for (const Step& s : steps) {
    hud->OnPlayFastClicked();
    EXPECT_FLOAT_EQ(engine->time().TimeScale(), s.scale);
    EXPECT_FLOAT_EQ(hud->currentTimeScale, s.scale);
    EXPECT_EQ(SpriteOf(image->sprite), std::string("sprites/ui/") + s.image + ".svg");
    EXPECT_EQ(SpriteOf(button->spriteState.highlightedSprite), std::string("sprites/ui/") + s.hover + ".svg");
    EXPECT_EQ(SpriteOf(button->spriteState.pressedSprite), "sprites/ui/fast_pressed.svg");
    EXPECT_EQ(SpriteOf(button->spriteState.disabledSprite), "sprites/ui/fast_disabled.svg");
    EXPECT_EQ(PoolSize() + 0, played + 1) << "one sound per press";
    engine->Frame();
    engine->Frame();
    // The baseline is read again after two frames, so each press is compared with the pool as it
    // then stands, whether or not earlier instances are still in it.
    played = PoolSize();
  }
}

TEST_F(Hud, FastAndProgressSoundsAreInTheShippedBank) {
  qr::LogCapture log;
  hud->OnPlayFastClicked();
  hud->OnPlayFastClicked();
  // The two presses above made two sounds and a step count of 0 adds none. One filled step and the
  // completed event then add one each, which gives 4. No frame runs in between, so stepping cannot
  // change the count.
  hud->UpdateProgress(0, {});
  EXPECT_EQ(PoolSize(), 2) << "no fill sound for zero steps";
  hud->UpdateProgress(1, {});
  hud->OnProgressCompletedEvent.Invoke();
  EXPECT_EQ(PoolSize(), 4);
  EXPECT_EQ(log.CountLevel(qr::LogLevel::Warning), 0) << "every identifier the HUD plays is in the bank";
}

TEST_F(Hud, PlayRestoresTheChosenSpeedAfterSomethingElseChangedIt) {
  hud->OnPlayFastClicked();
  engine->time().SetTimeScale(1);  // a pause elsewhere held the game at normal speed
  // Play applies the speed the HUD remembers, here 2.5, and not the 1 it finds on the clock.
  // Without that the button would look fast while the game ran at normal speed.
  hud->OnPlayClicked();
  EXPECT_FLOAT_EQ(engine->time().TimeScale(), 2.5f);
  EXPECT_FALSE(level->IsGamePaused());
  // Pausing sets the level's own flag and leaves the time scale alone, so the chosen speed needs
  // no restoring afterwards.
  hud->OnPlayClicked();
  EXPECT_FLOAT_EQ(engine->time().TimeScale(), 2.5f) << "the fast choice survives a pause";
}

TEST_F(Hud, ScoreCountsUpInRealTimeWhateverTheTimeScaleAndJumpsDown) {
  auto* score = On<ScoreDisplay>("score");
  auto* main = On<qr::Text>("scoreMain");
  auto* outline = On<qr::Text>("scoreOutline");
  auto* source = On<qr::AudioSource>("score");
  EXPECT_EQ(main->text, "0");
  engine->time().SetTimeScale(2.5f);
  level->ScorePoints = 250;  // the controller pushes its score into the HUD every fixed step
  engine->Frame();
  int frames = 0;
  EXPECT_TRUE(source->isPlaying()) << "the count-up sound loops";
  EXPECT_TRUE(source->loop);
  // Each frame lasts 0.02 s, so at 100 points per second it adds 2 points and 250 points take 125
  // frames. Counted in game time at scale 2.5 it would be over after 50. The limit of 1000 ends
  // the loop if the count stalls.
  while (score->currentValue < 250 && frames < 1000) {
    engine->Frame(0.02);
    ++frames;
  }
  EXPECT_EQ(frames, 125) << "250 points at 100 per second take 2.5 s of real time after the frame that set them";
  EXPECT_EQ(main->text, "250");
  EXPECT_EQ(outline->text, "250");
  EXPECT_FALSE(source->isPlaying());

  level->ScorePoints = 40;
  engine->Frame();
  EXPECT_EQ(main->text, "40") << "a lower score shows at once";
  EXPECT_FALSE(source->isPlaying());
}

TEST_F(Hud, SameScoreAgainDoesNotRestartTheCount) {
  auto* score = On<ScoreDisplay>("score");
  // The target has to lie well above the 48 points expected below, or the count would reach its
  // end and a restart could not be told apart as clearly.
  level->ScorePoints = 100;  // sent again on every fixed step
  for (int i = 0; i < 25; ++i) engine->Frame();
  // 24 frames of 0.02 s after the one that set it; restarting on every send would leave it at 0.
  EXPECT_NEAR(score->currentValue, 48, 1) << "counting is not restarted by the same score";
}

TEST_F(Hud, IdeaCounterShowsTheControllersText) {
  // The direct call shows its text at once but only lasts until the level pushes its own, so it is
  // checked before any frame runs.
  hud->SetIdeaCounterText("2/5");
  EXPECT_EQ(On<qr::Text>("counter")->text, "2/5");
  engine->Frame();
  EXPECT_EQ(On<qr::Text>("counter")->text, "0/0") << "the controller pushes finished/alive every fixed step";
}

TEST_F(Hud, IdeaCounterSwellsForAReleaseAndShrinksForALossThenSettles) {
  auto* counter = engine->Find("counter");
  // Steps add up over the calls: asking after 5 and then after 30 frames looks at the scale 35
  // frames after the event.
  auto scaleAfter = [&](int frames) {
    for (int i = 0; i < frames; ++i) engine->Frame();
    return counter->transform()->localScale().x;
  };
  hud->OnIdeaSpawned();
  EXPECT_GT(scaleAfter(5), 1.1f) << "a release swells the counter";
  EXPECT_FLOAT_EQ(scaleAfter(30), 1.0f) << "and it settles back";
  hud->OnIdeaPerish();
  EXPECT_LT(scaleAfter(4), 0.9f) << "a loss shrinks it";
  EXPECT_FLOAT_EQ(scaleAfter(30), 1.0f);
  hud->OnIdeaSpawned();
  scaleAfter(3);
  hud->OnIdeaSpawned();  // a second release mid-swell starts the swell again rather than being dropped
  // One frame into a new start the swell is still small. Had the second release been dropped, the
  // first swell would be in its fourth frame here.
  EXPECT_LT(scaleAfter(1), 1.1f);
  EXPECT_GT(scaleAfter(4), 1.1f);
}

TEST_F(Hud, HelpButtonDisabledIsNearlyInvisibleAndNotClickable) {
  auto* button = On<qr::Button>("help");
  auto* image = On<qr::Image>("help");
  hud->EnableHelpBtn(false);
  EXPECT_FALSE(button->interactable);
  EXPECT_FLOAT_EQ(image->color.a, 0.01f);
  EXPECT_FLOAT_EQ(image->color.g, 0.5f) << "the colour itself stays";
  hud->EnableHelpBtn(true);
  EXPECT_TRUE(button->interactable);
  EXPECT_FLOAT_EQ(image->color.a, 1.0f);
}

TEST_F(Hud, ToolAmountsOutsideTheToolBarAreIgnored) {
  // The valid indexes are 0 to 3, so -1 and 4 are the nearest values outside on either side.
  for (int index : {-1, 4, 100}) hud->UpdateToolAmmount(index, 3);  // must not touch anything
  hud->DisableToolBtns(1);
  // The argument names the one button left usable: the flags become true for 0, 2 and 3 and stay
  // false for 1. Enabling clears all four.
  EXPECT_EQ(hud->overrideDisableBtnRefs, (std::vector<bool>{true, false, true, true}));
  hud->EnableToolBtnRefs();
  EXPECT_EQ(hud->overrideDisableBtnRefs, (std::vector<bool>(4, false)));
}

// ---- labels ---------------------------------------------------------------------------------------------------

class Labels : public ::testing::Test {
 protected:
  // Wraps the objects as children of one canvas, so a test writes only its labels. Each call
  // replaces the engine, which makes pointers from an earlier Load invalid. A failed assertion
  // leaves only this helper, and the test goes on.
  void Load(const std::string& objects) {
    engine = MakeEngine();
    auto def = CompileScene(*engine, R"({"format":1,"objects":[{"id":"canvas","components":[{"type":"Canvas"}],"children":[)" +
                                         objects + "]}]}");
    ASSERT_TRUE(def);
    ASSERT_TRUE(engine->LoadSceneNow(def));
  }
  template <class T>
  T* On(const std::string& name) {
    return engine->Find(name)->GetComponent<T>();
  }
  std::unique_ptr<qr::Engine> engine;
};

TEST_F(Labels, OutlinedTextWritesBothCopiesAndColoursTheOutlineCopy) {
  Load(R"({"id":"label","components":[{"type":"OutlinedText","_text":"Ladder","OutlineColor":"#2F3A4F",
            "MainText":{"object":"main","component":"Text"},"Outline":{"object":"outline","component":"Text"}}],
           "children":[{"id":"outline","components":[{"type":"Text"}]},{"id":"main","components":[{"type":"Text"}]}]},
          {"id":"single","components":[{"type":"Text","text":"kept","outlineWidth":2},
            {"type":"OutlinedText","MainText":{"object":"single","component":"Text"},"OutlineColor":[1,0,0,1]}]})");
  auto* label = On<OutlinedText>("label");
  EXPECT_EQ(On<qr::Text>("main")->text, "Ladder");
  EXPECT_EQ(On<qr::Text>("outline")->text, "Ladder");
  EXPECT_NEAR(label->outlineColor().r, 0x2F / 255.0f, 1e-3f);
  label->SetText("Stopper");
  EXPECT_EQ(label->text(), "Stopper");
  EXPECT_EQ(On<qr::Text>("outline")->text, "Stopper");
  // With a separate outline copy the colour goes to that copy's text colour, and the main text's
  // own glyph outline stays untouched.
  label->SetOutlineColor(qr::Color{0, 1, 0, 1});
  EXPECT_FLOAT_EQ(On<qr::Text>("outline")->color.g, 1.0f);
  EXPECT_FLOAT_EQ(On<qr::Text>("main")->outlineColor.g, 0.0f) << "the main copy draws no outline of its own";

  auto* single = On<OutlinedText>("single");
  EXPECT_EQ(single->text(), "kept") << "an empty authored text leaves the label's own";
  EXPECT_FLOAT_EQ(On<qr::Text>("single")->outlineColor.r, 1.0f) << "without a copy the glyph outline is used";
}

TEST_F(Labels, ButtonTextGreysTheOutlineWhileTheButtonIsDisabled) {
  struct Case {
    const char* name;
    bool startsInteractable;
  };
  for (const Case c : {Case{"starts enabled", true}, Case{"starts disabled", false}}) {
    Load(std::string(R"({"id":"button","components":[{"type":"Image"},{"type":"Button","interactable":)") +
         (c.startsInteractable ? "true" : "false") + R"(},
            {"type":"ButtonTextUpdate","ButtonElement":{"object":"button","component":"Button"},
             "OutlinedTextElement":{"object":"label","component":"OutlinedText"},"DisabledColor":[0.5,0.5,0.5,1]}],
           "children":[{"id":"label","components":[{"type":"Text","outlineWidth":2},
             {"type":"OutlinedText","MainText":{"object":"label","component":"Text"},"OutlineColor":[0,0,1,1]}]}]})");
    auto* button = On<qr::Button>("button");
    auto* label = On<OutlinedText>("label");
    engine->Frame();
    engine->Frame();
    // Starting disabled shows black, and it stays black until the state changes.
    EXPECT_FLOAT_EQ(label->outlineColor().b, c.startsInteractable ? 1.0f : 0.0f) << c.name;
    // Enabling first makes the following disable a real change in both cases, and it is the change
    // that brings the authored grey.
    button->SetInteractable(true);
    engine->Frame();
    button->SetInteractable(false);
    engine->Frame();
    EXPECT_FLOAT_EQ(label->outlineColor().r, 0.5f) << c.name;
    // Blue comes back even where the label first showed black, so the authored outline colour has
    // to be kept apart from the one on show.
    button->SetInteractable(true);
    engine->Frame();
    EXPECT_FLOAT_EQ(label->outlineColor().b, 1.0f) << c.name << ": back to the label's own colour";
  }
}

}  // namespace
