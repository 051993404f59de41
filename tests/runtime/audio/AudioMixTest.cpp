// What OpenAL actually mixes, rendered into memory through a loopback device.
#include <gtest/gtest.h>

#include "runtime/audio/AudioSource.h"
#include "runtime/audio/AudioSystem.h"
#include "runtime/audio/AudioTestSupport.h"
#include "support/TestSupport.h"

using namespace qr;
using audio_test::Rms;
using audio_test::ZeroCrossings;

namespace {

// Renders mixed sound into memory and judges it by its loudness and by counting zero crossings.
// The fixture opens a loopback output and gives one source a 2 s tone at 440 Hz; Mix then returns
// the frames that follow the ramp. Rendering is what moves a playing sound forward here, while
// changed source fields are passed on by engine->Frame(), so the tests change a field, run a frame
// and mix again. The last test closes the output to show the clock carrying on without it.
constexpr int kRate = 44100;
// The listener gain and new sources ramp in over a few thousand samples; measurements skip that.
constexpr int kRamp = 8192;

class LoopbackMix : public ::testing::Test {
 protected:
  void SetUp() override {
    engine = testing_support::MakeEngine();
    audio = engine->GetSystem<AudioSystem>();
    std::string error;
    ASSERT_TRUE(audio->OpenLoopback(kRate, error)) << error;
    source = engine->CreateObject("Speaker")->AddComponent<AudioSource>();
    tone = Asset<AudioClip>(audio_test::Synth(audio_test::Tone(440, 2, 0.6f)));
    source->clip = tone;
  }
  // Mean of both channels over `frames`, after dropping the ramp.
  std::vector<float> Mix(int frames, bool skipRamp = true) {
    // The dropped part still plays: 8192 frames at 44100 Hz move a sound on by about 0.19 s. Tests
    // that depend on the playback position pass false.
    if (skipRamp) audio->RenderMono(kRamp);
    return audio->RenderMono(frames);
  }
  std::unique_ptr<Engine> engine;
  AudioSystem* audio = nullptr;
  AudioSource* source = nullptr;
  Asset<AudioClip> tone;
};

TEST_F(LoopbackMix, PitchSetsTheMixedFrequency) {
  struct Case {
    float pitch;
    double hz;
  };
  for (Case c : {Case{1, 440}, Case{2, 880}, Case{0.5f, 220}}) {
    source->pitch = c.pitch;
    source->Play();
    // At pitch 2 the 2 s tone lasts 1 s, which still covers the ramp and this half second.
    auto m = Mix(kRate / 2);
    // A cycle crosses zero twice, so 440 crossings in 0.5 s are 440 / 2 / 0.5 = 440 Hz.
    const double hz = ZeroCrossings(m, 1e-3) / 2.0 / 0.5;
    EXPECT_NEAR(hz, c.hz, c.hz * 0.03) << "pitch " << c.pitch;
    source->Stop();
  }
}

TEST_F(LoopbackMix, VolumeMuteAndMasterVolume) {
  source->loop = true;
  source->Play();
  const double full = Rms(Mix(8192));
  EXPECT_GT(full, 0.05);
  source->volume = 0.5f;
  engine->Frame();  // volume changes reach playing sounds with the frame
  EXPECT_NEAR(Rms(Mix(8192)) / full, 0.5, 0.05);
  source->volume = 1;
  source->mute = true;
  engine->Frame();
  EXPECT_LT(Rms(Mix(8192)), 1e-4);
  source->mute = false;
  engine->Frame();
  // Unlike the source's own fields, the master volume must reach the mix without a frame in
  // between.
  audio->SetMasterVolume(0);
  EXPECT_LT(Rms(Mix(8192)), 1e-4);
  EXPECT_TRUE(source->isPlaying());
  audio->SetMasterVolume(1);
  EXPECT_NEAR(Rms(Mix(8192)) / full, 1, 0.05);
}

TEST_F(LoopbackMix, GlobalPauseHoldsPlayback) {
  source->Play();
  Mix(kRate / 4, false);
  const float before = source->time();
  EXPECT_NEAR(before, 0.25f, 0.02f);
  audio->SetPaused(true);
  EXPECT_LT(Rms(Mix(kRate / 2)), 1e-4);
  EXPECT_FLOAT_EQ(source->time(), before);
  EXPECT_TRUE(source->isPlaying());
  // A sound started during the pause waits for the resume too.
  auto* other = engine->CreateObject("Other")->AddComponent<AudioSource>();
  other->PlayOneShot(tone);
  // The ramp is kept here, so even the first samples of the new sound must be silent.
  EXPECT_LT(Rms(Mix(4096, false)), 1e-4);
  audio->SetPaused(false);
  EXPECT_GT(Rms(Mix(8192)), 0.05);
  EXPECT_GT(source->time(), before);
}

TEST_F(LoopbackMix, ClipEndsAndOneShotsMixTogether) {
  auto blip = Asset<AudioClip>(audio_test::Synth(audio_test::Tone(660, 0.1f, 0.3f)));
  source->clip = blip;
  source->Play();
  source->PlayOneShot(blip);
  EXPECT_EQ(source->VoiceCount(), 2);
  Mix(kRate / 5, false);  // 0.2 s: both have ended
  EXPECT_FALSE(source->isPlaying());
  engine->Frame();
  EXPECT_EQ(source->VoiceCount(), 0);
  EXPECT_LT(Rms(Mix(4096, false)), 1e-4);
}

TEST_F(LoopbackMix, SpatialSourceFadesWithDistance) {
  source->loop = true;
  source->Play();
  // Taken before the blend and position change, so the source serves as its own reference.
  const double near = Rms(Mix(8192));
  source->spatialBlend = 1;
  source->transform()->SetPosition({20, 0, 0});
  engine->Frame();
  const double far = Rms(Mix(8192));
  EXPECT_LT(far, near * 0.5);
  // Distance must weaken the sound without cutting it off.
  EXPECT_GT(far, 0);
}

TEST(AudioOutputs, LoopbackThenSilentKeepsTheClock) {
  auto e = testing_support::MakeEngine();
  auto* audio = e->GetSystem<AudioSystem>();
  std::string error;
  ASSERT_TRUE(audio->OpenLoopback(kRate, error)) << error;
  EXPECT_EQ(audio->output(), AudioOutput::Loopback);
  auto* s = e->CreateObject("S")->AddComponent<AudioSource>();
  s->clip = Asset<AudioClip>(audio_test::Synth(audio_test::Tone(440, 1)));
  s->Play();
  audio->RenderMono(kRate / 2);
  audio->CloseOutput();
  EXPECT_TRUE(audio->silent());
  EXPECT_TRUE(audio->RenderMono(16).empty());
  EXPECT_NEAR(s->time(), 0.5f, 0.02f);
  // The 0.5 s already rendered counts: 30 frames add 0.6 s of game time, which passes the end of
  // the 1 s tone.
  for (int i = 0; i < 30; ++i) e->Frame();
  EXPECT_FALSE(s->isPlaying());
}

}  // namespace
