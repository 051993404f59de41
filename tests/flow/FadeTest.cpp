// The scene transition fade: each fade completes once, at its time, with the cover and the master volume
// following it, the mute switch honoured, real time for fade-outs, and the start sound of a level.
#include <gtest/gtest.h>

#include "FlowTestSupport.h"
#include "runtime/audio/AudioSystem.h"
#include "flow/SceneTransitionFade.h"
#include "runtime/canvas/Canvas.h"
#include "runtime/canvas/Image.h"
#include "support/TestSupport.h"

using namespace quill;
using flow_test::FlowTest;

namespace {

// A scene with a root canvas, so the game instance puts a fade screen under it. With `level`, a level controller
// too (with a sound player unless `silentLevel`).
std::string FadeScene(bool level, bool silentLevel = false, const std::string& fadeFields = "") {
  // The objects array stays open here so that the optional level object can be appended before the
  // final return closes it. The instance object brings a FakeSounds of its own, separate from the
  // level's.
  std::string s = R"({"format":1,"objects":[)" +
                  flow_test::GameInstanceObject(R"(,"LvlTransitionFadeScreenPrefab":{"template":"FadeScreen"})") +
                  R"(,{"id":"ui","components":[{"type":"Canvas"}]})";
  if (level)
    s += R"(,{"id":"level","components":[{"type":"LevelData","IdeasToSpawn":1,"ScoreScreenName":"Result"})" +
         std::string(silentLevel ? "" : R"(,{"type":"FakeSounds"})") + "]}";
  return s + "]}";
}

class Fade : public FlowTest {
 protected:
  // Each call goes through the current game instance, so the result follows a new engine. It is
  // null when the instance has no screen, and cover() does not check for that, so call cover()
  // only where a screen exists.
  SceneTransitionFade* fade() const {
    qr::GameObject* screen = gi()->LvlTransitionFadeScreen.Get();
    return screen ? screen->GetComponent<SceneTransitionFade>() : nullptr;
  }
  float cover() const { return fade()->GetComponent<qr::Image>()->color.a; }
  float volume() const { return engine->GetSystem<qr::AudioSystem>()->MasterVolume(); }
};

// The fade lasts 25 frames of 0.02 s, or 0.5 s. The cover falls from 1 to 0 while the volume rises
// from 0 to 1, so after step 10 the cover is 1 - 10/25 = 0.6 and the volume 10/25 = 0.4.
TEST_F(Fade, FadeInStartsCoveredAndCompletesOnceInThe25thStep) {
  Load(FadeScene(false), "Menu");
  ASSERT_NE(fade(), nullptr) << "the instance makes a fade screen under the scene's root canvas";
  EXPECT_EQ(fade()->gameObject()->transform()->parent(), Find<qr::Canvas>()->transform());
  EXPECT_FLOAT_EQ(cover(), 1.0f);
  EXPECT_TRUE(fade()->fadeCanvas->overrideSorting);
  EXPECT_EQ(fade()->fadeCanvas->sortingLayer.name, "GameInfoLayer");

  int ends = 0, endStep = -1;
  gi()->OnLvlTransitionEnd.AddListener([&] { ++ends; });
  SceneTransitionFade* f = fade();
  for (int step = 1; step <= 40; ++step) {
    engine->Frame();
    if (step == 10) {
      EXPECT_NEAR(f->GetComponent<qr::Image>()->color.a, 0.6f, 1e-4f);
      EXPECT_NEAR(volume(), 0.4f, 1e-4f);
    }
    // Keeps only the first step at which the listener has run. The loop goes on to 40 so that the
    // checks below see the state well after the fade.
    if (ends == 1 && endStep < 0) endStep = step;
  }
  EXPECT_EQ(endStep, 25);
  EXPECT_EQ(ends, 1);
  EXPECT_FALSE(f->gameObject()->activeSelf());
  EXPECT_FALSE(gi()->OnLvlTransitionEnd.HasListeners()) << "one-shot: listeners go after the raise";
  EXPECT_FLOAT_EQ(volume(), 1.0f);
  EXPECT_FLOAT_EQ(f->GetComponent<qr::Image>()->color.a, 0.0f);
}

TEST_F(Fade, MuteKeepsTheVolumeAtZeroThroughBothFades) {
  for (const std::string& key : {std::string("muted"), std::string("soundOff")}) {
    SCOPED_TRACE(key);
    engine = testing_support::MakeEngine(flow_test::FlowFixtures());
    engine->settings().SetInt(key, 1);
    Load(FadeScene(false), "Menu");
    fade()->prefsParam = key;
    fade()->StartFadeIn();  // again, now reading the scene's own key
    // Sampling begins after the restart, so the volume before the key was switched does not count.
    // The maximum then spans the fade-in, the moment of the request and the fade-out; 30 frames
    // outlast a 25-frame fade.
    float loudest = volume();
    for (int i = 0; i < 30; ++i) {
      engine->Frame();
      loudest = std::max(loudest, volume());
    }
    gi()->TransitionToMainMenu();
    loudest = std::max(loudest, volume());
    for (int i = 0; i < 30; ++i) {
      engine->Frame();
      loudest = std::max(loudest, volume());
    }
    EXPECT_EQ(engine->ActiveSceneName(), "Menu");
    EXPECT_FLOAT_EQ(loudest, 0.0f);
  }
}

TEST_F(Fade, FadeOutTakesTheSameRealTimeAtAnySpeedAndLoadsOnce) {
  // A fade-out driven by game time would need about half the frames at scale 2, so the same count
  // of 25 for both scales shows that it runs on real time.
  for (float scale : {1.0f, 2.0f}) {
    SCOPED_TRACE(scale);
    engine = testing_support::MakeEngine(flow_test::FlowFixtures());
    Load(FadeScene(true), "L1");
    Frames(30);  // the fade-in is over
    engine->time().SetTimeScale(scale);
    int covered = 0;
    gi()->OnLvlTransition.AddListener([&] { ++covered; });
    gi()->TransitionToScore();
    EXPECT_FLOAT_EQ(volume(), 0.0f) << "the volume drops at once";
    EXPECT_FLOAT_EQ(cover(), 0.0f);
    // The request only starts the fade: the picture is still uncovered and no load is queued yet.
    EXPECT_FALSE(engine->SceneLoadPending());
    int frames = 0;
    // The limit of 100 turns a scene change that does not come into a wrong count instead of an
    // endless loop.
    while (engine->ActiveSceneName() == "L1" && frames < 100) {
      engine->Frame();
      ++frames;
    }
    EXPECT_EQ(frames, 25) << "frames of 0.02 s real time";
    EXPECT_EQ(covered, 1);
    EXPECT_EQ(engine->ActiveSceneName(), "Result");
    EXPECT_FLOAT_EQ(engine->time().TimeScale(), 1.0f);
    EXPECT_TRUE(engine->stopRequested());
  }
}

TEST_F(Fade, FadeInFollowsGameTimeUnlessToldOtherwise) {
  struct Case {
    bool unscaled;
    int framesAtDoubleSpeed;
  };
  // One frame at scale 1 has already used 0.02 s of the 0.5 s fade, leaving 0.48 s. At scale 2
  // game time advances 0.04 s a frame, giving 12 frames; unscaled time still advances 0.02 s,
  // giving 24.
  for (const Case& c : std::vector<Case>{{false, 12}, {true, 24}}) {
    SCOPED_TRACE(c.unscaled);
    engine = testing_support::MakeEngine(flow_test::FlowFixtures());
    Load(FadeScene(false), "Menu");
    fade()->useUnscaledForFadeIn = c.unscaled;
    Frames(1);  // its start sets the scale back to 1; fast-forward begins after it
    engine->time().SetTimeScale(2);
    int ends = 0, frames = 0;
    gi()->OnLvlTransitionEnd.AddListener([&] { ++ends; });
    while (ends == 0 && frames < 100) {
      engine->Frame();
      ++frames;
    }
    EXPECT_EQ(frames, c.framesAtDoubleSpeed);
  }
}

TEST_F(Fade, LevelStartSoundNeedsTheLevelsSoundPlayer) {
  for (bool silent : {false, true}) {
    SCOPED_TRACE(silent);
    engine = testing_support::MakeEngine(flow_test::FlowFixtures());
    Load(FadeScene(true, silent), "L1");
    Frames(30);
    EXPECT_FALSE(fade()->gameObject()->activeSelf());
    if (!silent) {
      // Read from the level's own component, since the game instance carries another FakeSounds
      // whose list is separate. The silent case only has to finish its fade without a player.
      auto* sounds = ld()->GetComponent<flow_test::FakeSounds>();
      EXPECT_EQ(sounds->Count("event_level_start"), 1);
    }
  }
}

TEST_F(Fade, NoFadeScreenWithoutACanvasOrATemplate) {
  // The first scene names the template but has no canvas to hang it under; the second has a canvas
  // but names no template. Each lacks just one of the two things a fade screen needs.
  for (const std::string& scene :
       {std::string(R"({"format":1,"objects":[)") + flow_test::GameInstanceObject(
                                                         R"(,"LvlTransitionFadeScreenPrefab":{"template":"FadeScreen"})") +
            "]}",
        std::string(R"({"format":1,"objects":[)") + flow_test::GameInstanceObject() +
            R"(,{"components":[{"type":"Canvas"}]}]})"}) {
    engine = testing_support::MakeEngine(flow_test::FlowFixtures());
    Load(scene, "L2");
    EXPECT_FALSE(gi()->LvlTransitionFadeScreen);
    gi()->TransitionResetLVL();
    EXPECT_TRUE(engine->SceneLoadPending()) << "the change happens at once";
  }
}

}  // namespace
