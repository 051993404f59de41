// Audio sources without a sound device: the state game logic reads behaves as if the sound played.
#include <gtest/gtest.h>

#include "runtime/Log.h"
#include "runtime/audio/AudioSource.h"
#include "runtime/audio/AudioSystem.h"
#include "runtime/audio/AudioTestSupport.h"
#include "support/TestSupport.h"

using namespace qr;

namespace {

// Checks what isPlaying, time and VoiceCount report when no sound device is open and game frames
// alone move a sound forward. The fixture gives one source a 0.5 s tone, and Frames steps the
// engine by 0.02 s at a time, so the tone ends on the 25th frame at normal speed. SilentClock
// reuses the fixture with pitch and time scale as parameters. The other tests go through looping,
// one-shots, pausing, disabling, seeking and loading from a scene.
class SilentAudio : public ::testing::Test {
 protected:
  void SetUp() override {
    engine = testing_support::MakeEngine();
    audio = engine->GetSystem<AudioSystem>();
    go = engine->CreateObject("Speaker");
    source = go->AddComponent<AudioSource>();
    half = Asset<AudioClip>(audio_test::Synth(audio_test::Tone(440, 0.5f)));
    source->clip = half;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine->Frame();
  }
  std::unique_ptr<Engine> engine;
  AudioSystem* audio = nullptr;
  GameObject* go = nullptr;
  AudioSource* source = nullptr;
  Asset<AudioClip> half;  // 0.5 s = 25 frames
};

TEST(AudioOutputChoice, HeadlessRunsSilentWithOneInformationLine) {
  // Has to exist before the engine does, because the line it looks for is logged while the audio
  // system starts.
  LogCapture log;
  auto e = testing_support::MakeEngine();
  auto* sys = e->GetSystem<AudioSystem>();
  ASSERT_TRUE(sys);
  EXPECT_TRUE(sys->silent());
  EXPECT_TRUE(log.Contains(LogLevel::Info, "Audio: headless run, no sound device opened; sound is silent"));
  EXPECT_EQ(log.CountLevel(LogLevel::Warning), 0) << "a headless run was asked not to open one";
  auto* s = e->CreateObject("S")->AddComponent<AudioSource>();
  s->clip = Asset<AudioClip>(audio_test::Synth(audio_test::Tone(300, 0.1f)));
  s->Play();
  for (int i = 0; i < 10; ++i) e->Frame();
  EXPECT_EQ(log.CountLevel(LogLevel::Warning), 0) << "playing silently is not a problem either";
}

TEST_F(SilentAudio, PlayEndsAfterTheClipInGameTime) {
  source->Play();
  EXPECT_TRUE(source->isPlaying());
  Frames(24);
  EXPECT_TRUE(source->isPlaying());
  // 24 frames are 0.48 s, one frame short of the end. The next one reaches 0.5 s, which stops the
  // sound and sets its time back to 0.
  EXPECT_NEAR(source->time(), 0.48f, 1e-4);
  Frames(1);
  EXPECT_FALSE(source->isPlaying());
  EXPECT_FLOAT_EQ(source->time(), 0);
}

struct ClockCase {
  const char* name;
  float pitch;
  float timeScale;
  int framesToEnd;  // -1: still playing after 100 frames
};
// ctest shows a case by its name, not by its bytes.
void PrintTo(const ClockCase& c, std::ostream* os) { *os << c.name; }


// The parameter is mixed in here and not in SilentAudio, so the plain TEST_F tests can use that
// fixture without one.
class SilentClock : public SilentAudio, public ::testing::WithParamInterface<ClockCase> {};

TEST_P(SilentClock, PitchAndTimeScaleSetThePace) {
  source->pitch = GetParam().pitch;
  engine->time().SetTimeScale(GetParam().timeScale);
  source->Play();
  int frames = 0;
  // The limit of 100 frames ends the loop when time stands still and the sound cannot finish; that
  // outcome is compared as -1.
  while (source->isPlaying() && frames < 100) {
    engine->Frame();
    ++frames;
  }
  EXPECT_EQ(source->isPlaying() ? -1 : frames, GetParam().framesToEnd);
}

// The count is 0.5 / (0.02 x pitch x time scale), rounded up to whole frames: doubling either
// factor gives 12.5 and so 13, and half the pitch gives 50.
INSTANTIATE_TEST_SUITE_P(Cases, SilentClock,
                         ::testing::Values(ClockCase{"normal", 1, 1, 25}, ClockCase{"doublePitch", 2, 1, 13},
                                           ClockCase{"halfPitch", 0.5f, 1, 50}, ClockCase{"fastForward", 1, 2, 13},
                                           ClockCase{"timeStopped", 1, 0, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SilentAudio, LoopWrapsAndOneShotsOverlap) {
  source->loop = true;
  source->Play();
  Frames(30);
  EXPECT_TRUE(source->isPlaying());
  // 30 frames are 0.6 s, which wraps round the 0.5 s clip to 0.1 s.
  EXPECT_NEAR(source->time(), 0.1f, 1e-3);
  auto blip = Asset<AudioClip>(audio_test::Synth(audio_test::Tone(900, 0.1f)));
  source->PlayOneShot(blip);
  source->PlayOneShot(blip, 0.5f);
  // The loop and two one-shots make three voices; a second one-shot does not replace the first.
  // Each blip lasts 0.1 s, or 5 frames.
  EXPECT_EQ(source->VoiceCount(), 3);
  Frames(5);
  EXPECT_EQ(source->VoiceCount(), 1);  // the one-shots are done, the loop goes on
  source->Stop();
  EXPECT_FALSE(source->isPlaying());
  EXPECT_EQ(source->VoiceCount(), 0);
}

TEST_F(SilentAudio, OneShotAloneCountsAsPlaying) {
  // With no clip on the source, the one-shot is the only thing that can make isPlaying true.
  source->clip = Asset<AudioClip>();
  source->PlayOneShot(half);
  EXPECT_TRUE(source->isPlaying());
  Frames(25);
  EXPECT_FALSE(source->isPlaying());
}

TEST_F(SilentAudio, GlobalPauseHoldsButStaysPlayingSourcePauseDoesNot) {
  source->Play();
  Frames(10);
  audio->SetPaused(true);
  Frames(50);
  EXPECT_TRUE(source->isPlaying());
  EXPECT_NEAR(source->time(), 0.2f, 1e-4);
  audio->SetPaused(false);
  // 10 frames ran before the pause, so 14 more make 24 and the one after them ends the tone. None
  // of the 50 paused frames count.
  Frames(14);
  EXPECT_TRUE(source->isPlaying());
  Frames(1);
  EXPECT_FALSE(source->isPlaying());

  source->Play();
  Frames(5);
  source->Pause();
  // Pausing the source itself does report it as not playing, yet its position of 5 frames, 0.1 s,
  // is kept for UnPause.
  EXPECT_FALSE(source->isPlaying());
  Frames(50);
  source->UnPause();
  EXPECT_TRUE(source->isPlaying());
  EXPECT_NEAR(source->time(), 0.1f, 1e-4);
}

TEST_F(SilentAudio, DisablingStopsAndPlayOnAwakeRestarts) {
  source->Play();
  source->SetEnabled(false);
  EXPECT_FALSE(source->isPlaying());
  LogCapture log;
  source->Play();
  EXPECT_FALSE(source->isPlaying());
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "Can not play a disabled audio source"));
  // Set while the source is disabled, so that enabling it starts the clip without a call to Play.
  source->playOnAwake = true;
  source->SetEnabled(true);
  EXPECT_TRUE(source->isPlaying());
}

TEST_F(SilentAudio, SeekAndMasterVolumeAreKept) {
  source->Play();
  source->SetTime(0.45f);
  // 0.45 s plus 3 frames is 0.51 s, just past the end; without the seek the tone would still be
  // playing.
  Frames(3);
  EXPECT_FALSE(source->isPlaying());
  // Values above 1 are cut to 1, as the next line checks.
  audio->SetMasterVolume(2);
  EXPECT_FLOAT_EQ(audio->MasterVolume(), 1);
  audio->SetMasterVolume(0.25f);
  EXPECT_FLOAT_EQ(audio->MasterVolume(), 0.25f);
}

TEST_F(SilentAudio, SourcesFromSceneData) {
  auto def = testing_support::CompileScene(*engine, R"({"format":1,"objects":[{"components":[
      {"type":"AudioSource","clip":{"asset":"sounds/sample/beep.json"},"volume":0.5,"pitch":1.5,"loop":true,
       "spatialBlend":1,"playOnAwake":true,"mute":false}]}]})");
  ASSERT_TRUE(def);
  ASSERT_TRUE(engine->LoadSceneNow(def));
  auto* s = engine->FindObjectOfType<AudioSource>();
  ASSERT_TRUE(s);
  // No frame has run since the load, so playOnAwake must take effect before LoadSceneNow returns.
  EXPECT_TRUE(s->isPlaying());
  EXPECT_FLOAT_EQ(s->volume, 0.5f);
  EXPECT_FLOAT_EQ(s->pitch, 1.5f);
  EXPECT_TRUE(s->loop);
  EXPECT_FLOAT_EQ(s->spatialBlend, 1);
  // A missing sound file is reported when the scene is compiled, with the path to the field that
  // names it, and not left until the sound is played.
  auto errors = testing_support::CompileErrors(
      *engine, R"({"format":1,"objects":[{"components":[{"type":"AudioSource","clip":{"asset":"sounds/nope.json"}}]}]})");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0],
            "<test>: $.objects[0].components[0].clip: the reference points nowhere: no asset file \"sounds/nope.json\" "
            "in the data folder");
}

}  // namespace
