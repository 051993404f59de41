// The pooled sound player and its handles, the proxy and the game instance's fallback, the bank player component
// and the click sound of buttons and toggles.
#include <gtest/gtest.h>

#include "SoundTestSupport.h"
#include "flow/GInstance.h"
#include "runtime/Engine.h"
#include "runtime/Log.h"
#include "runtime/audio/AudioSource.h"
#include "runtime/canvas/Button.h"
#include "runtime/canvas/Toggle.h"
#include "services/ButtonClickSound.h"
#include "services/SoundBankPlayer.h"
#include "services/SoundInstance.h"
#include "services/SoundPlayer.h"
#include "services/SoundPlayerProxy.h"
#include "support/TestSupport.h"

using namespace quill;
using sound_test::Bank;
using sound_test::Clip;
using testing_support::CompileScene;
using testing_support::MakeEngine;

namespace {

// Starts without a scene: each test calls Load first with the objects it needs, then steps time
// with Frames and fetches components with On.
class Sounds : public ::testing::Test {
 protected:
  // Takes the objects as comma-separated JSON without the enclosing brackets, which are added
  // here. A new engine replaces any earlier one.
  void Load(const std::string& objects) {
    engine = MakeEngine();
    auto def = CompileScene(*engine, R"({"format":1,"objects":[)" + objects + "]}");
    ASSERT_TRUE(def);
    ASSERT_TRUE(engine->LoadSceneNow(def));
  }
  // A frame is 0.02 seconds here, so six of them make 0.12 seconds.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine->Frame();
  }
  // Gives null both when no object has the name and when the object lacks the component. The
  // scenes here give objects only an id, and that is the name searched for.
  template <class T>
  T* On(const std::string& name) {
    qr::GameObject* go = engine->Find(name);
    return go ? go->GetComponent<T>() : nullptr;
  }
  std::unique_ptr<qr::Engine> engine;
  // At 0.02 seconds a frame, the short clip needs 3 frames to pass its 0.05 seconds and the long
  // one 10 for its 0.2.
  qr::Asset<qr::AudioClip> shortClip = Clip(0.05f, 500), longClip = Clip(0.2f, 700);
};

// ---- the pool -------------------------------------------------------------------------------------------------

TEST_F(Sounds, PoolGrowsToTheSoundsPlayingAtOnceAndReusesTheFirstToEnd) {
  Load(R"({"id":"player","components":[{"type":"SoundPlayer"}]})");
  auto* player = On<SoundPlayer>("player");
  int finished = 0;
  // The long sound starts first and ends last, so the order of ending differs from the order of
  // creation. The check on the idle list below depends on that.
  auto a = player->Play(longClip, [&] { ++finished; });
  auto b = player->Play(shortClip, [&] { ++finished; });
  ASSERT_TRUE(a && b) << "a SoundPlayer always hands out a handle";
  EXPECT_EQ(player->InstanceCount(), 2);
  EXPECT_TRUE(a->isPlaying());
  EXPECT_TRUE(b->isPlaying());
  // Play returns the general handle type; the cast to the player's own handle gives access to the
  // instance behind it.
  SoundInstance* shortVoice = static_cast<SoundPlayer::PlayerHandle&>(*b).instance();
  ASSERT_NE(shortVoice, nullptr);
  EXPECT_TRUE(shortVoice->gameObject()->activeSelf());

  Frames(6);  // 0.12 s: the short sound has ended and been seen
  EXPECT_EQ(finished, 1);
  EXPECT_FALSE(b->isPlaying());
  EXPECT_TRUE(a->isPlaying());
  EXPECT_FALSE(shortVoice->gameObject()->activeSelf()) << "an idle instance waits inactive";
  // The list holds only idle instances, while InstanceCount also includes those playing: one is
  // idle here out of two.
  ASSERT_EQ(player->instances().size(), 1u);

  Frames(10);  // both have ended
  EXPECT_EQ(finished, 2);
  ASSERT_EQ(player->instances().size(), 2u);
  // The short voice was created second but ended first, so it is at the front. Idle instances
  // queue in the order they finish.
  EXPECT_EQ(player->instances().front().Get(), shortVoice) << "oldest idle first";

  auto c = player->Play(shortClip);
  EXPECT_EQ(player->InstanceCount(), 2) << "no new instance while one is idle";
  // The next play takes the front of the idle list, which is the instance that has waited longest.
  EXPECT_EQ(static_cast<SoundPlayer::PlayerHandle&>(*c).instance(), shortVoice);
}

TEST_F(Sounds, AnOldHandleForgetsItsInstanceOnceThatPlaysAnotherSound) {
  Load(R"({"id":"player","components":[{"type":"SoundPlayer"}]})");
  auto* player = On<SoundPlayer>("player");
  auto first = player->Play(shortClip);
  // A copy must go stale together with the handle it was taken from, so both are checked after the
  // instance is reused.
  auto firstCopy = first;
  Frames(5);
  EXPECT_FALSE(first->isPlaying());
  auto second = player->Play(longClip);
  // The premise of the test: with one shared instance, the old handle could reach the new sound if
  // it did not notice the change.
  ASSERT_EQ(player->InstanceCount(), 1) << "the same instance plays the later sound";
  EXPECT_FALSE(first->isPlaying());
  EXPECT_FALSE(firstCopy->isPlaying());
  first->Stop();
  // The frame gives a wrongly accepted stop time to take effect before the second sound is
  // checked.
  Frames(1);
  EXPECT_TRUE(second->isPlaying()) << "a stale handle cannot stop a later sound";
  second->Stop();
  // Stopping shows on the handle at once, but the instance joins the idle list only when the next
  // frame has run.
  EXPECT_FALSE(second->isPlaying());
  Frames(1);
  EXPECT_EQ(player->instances().size(), 1u) << "a stopped instance completes in the next frame";
}

TEST_F(Sounds, InstancesGoUnderTheNamedParentOrTheDefaultAndBackToTheTopWhenDone) {
  Load(R"({"id":"player","components":[{"type":"SoundPlayer","defaultParent":{"object":"home"}}]},
          {"id":"home"},{"id":"idea","position":[3,1]})");
  auto* player = On<SoundPlayer>("player");
  auto* idea = engine->Find("idea")->transform();
  // The parent named in the call takes precedence over the defaultParent, "home", set on the
  // component.
  auto h = player->Play(shortClip, {}, 1, 1, 1, idea, qr::Vector3{0.5f, 0, 0});
  SoundInstance* voice = static_cast<SoundPlayer::PlayerHandle&>(*h).instance();
  EXPECT_EQ(voice->transform()->parent(), idea);
  // The offset is relative to the parent: "idea" is at x 3, and 0.5 more makes 3.5.
  EXPECT_FLOAT_EQ(voice->transform()->position().x, 3.5f);
  Frames(5);
  // A null parent means the top of the scene. A finished instance does not stay under "idea".
  EXPECT_EQ(voice->transform()->parent(), nullptr);
  player->Play(shortClip);
  // The finished instance is reused, so the same voice can be checked. With no parent named, it
  // goes under "home".
  EXPECT_EQ(voice->transform()->parent(), engine->Find("home")->transform());
}

TEST_F(Sounds, WithoutASoundTheCallbackRunsAtOnceAndTheInstanceStaysIdle) {
  Load(R"({"id":"player","components":[{"type":"SoundPlayer"}]})");
  auto* player = On<SoundPlayer>("player");
  int calls = 0;
  auto h = player->Play(qr::Asset<qr::AudioClip>(), [&] { ++calls; });
  EXPECT_TRUE(h);
  // No frame has run yet, so the callback was called inside Play, before the handle was returned.
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(h->isPlaying());
  // An instance was made even without a clip, and it is in the idle list, ready for the next
  // sound.
  EXPECT_EQ(player->instances().size(), 1u);
}

// ---- the proxy and the fallback -------------------------------------------------------------------------------

TEST_F(Sounds, AProxyForwardsOrMakesTheBankFallBackToTheGameInstancesPlayer) {
  Load(R"({"id":"game","components":[{"type":"GInstance"},{"type":"SoundBankPlayer"},{"type":"AudioSource"}]},
          {"id":"pool","components":[{"type":"SoundPlayer"}]},
          {"id":"linked","components":[{"type":"SoundPlayerProxy","soundPlayer":{"object":"pool","component":"SoundPlayer"}}]},
          {"id":"empty","components":[{"type":"SoundPlayerProxy"}]})");
  auto bank = Bank({{"tick", shortClip}});
  // The bank is assigned in code because the scene text names none, and it is set before the first
  // frame.
  On<SoundBankPlayer>("game")->sounds = bank;
  Frames(1);
  auto* fallbackSource = On<qr::AudioSource>("game");
  ASSERT_NE(GInstance::Get(*engine), nullptr);
  ASSERT_TRUE(GInstance::Get(*engine)->sounds) << "the game instance takes the bank player on its object";

  bank->PlaySound("tick", static_cast<SoundPlayerBase*>(On<SoundPlayerProxy>("linked")));
  EXPECT_EQ(On<SoundPlayer>("pool")->InstanceCount(), 1);
  // The linked proxy passed the sound to "pool", so the fallback must not have played it a second
  // time.
  EXPECT_EQ(fallbackSource->VoiceCount(), 0);

  bank->PlaySound("tick", static_cast<SoundPlayerBase*>(On<SoundPlayerProxy>("empty")));
  EXPECT_EQ(fallbackSource->VoiceCount(), 1) << "played once more through the game instance's player";
}

TEST_F(Sounds, AFallbackThatCannotPlayEitherDropsTheSound) {
  // The game instance's bank player has only a proxy without a target: without a guard this would recurse.
  Load(R"({"id":"game","components":[{"type":"GInstance"},{"type":"SoundBankPlayer"},{"type":"SoundPlayerProxy"}]},
          {"id":"empty","components":[{"type":"SoundPlayerProxy"}]})");
  auto bank = Bank({{"tick", shortClip}});
  On<SoundBankPlayer>("game")->sounds = bank;
  Frames(1);
  qr::LogCapture log;
  bank->PlaySound("tick", static_cast<SoundPlayerBase*>(On<SoundPlayerProxy>("empty")));
  // Getting here shows that the call returned instead of recursing. The sound is dropped without a
  // warning.
  EXPECT_EQ(log.CountLevel(qr::LogLevel::Warning), 0);
}

// ---- the bank player ------------------------------------------------------------------------------------------

TEST_F(Sounds, BankPlayerPrefersItsSourceThenItsPlayerAndStartsMusicWhenAsked) {
  Load(R"({"id":"withSource","components":[{"type":"SoundBankPlayer"},{"type":"AudioSource"},{"type":"SoundPlayer"}]},
          {"id":"withPlayer","components":[{"type":"SoundBankPlayer"},{"type":"SoundPlayer"}]},
          {"id":"music","components":[{"type":"SoundBankPlayer","playMusicAtStart":true,"SoundID":"song"},{"type":"AudioSource"}]})");
  auto bank = Bank({{"tick", shortClip}, {"song", longClip, 0.5f}});
  // Set before the first frame, because "music" starts its song in that frame and needs the bank
  // by then.
  for (const char* n : {"withSource", "withPlayer", "music"}) On<SoundBankPlayer>(n)->sounds = bank;
  Frames(1);
  auto* music = On<qr::AudioSource>("music");
  EXPECT_TRUE(music->isPlaying());
  EXPECT_TRUE(music->loop);
  EXPECT_EQ(music->clip, longClip);

  On<SoundBankPlayer>("withSource")->PlaySound("tick");
  EXPECT_EQ(On<qr::AudioSource>("withSource")->VoiceCount(), 1);
  // The object has both a source and a sound player. The source wins, and the player creates no
  // instance.
  EXPECT_EQ(On<SoundPlayer>("withSource")->InstanceCount(), 0);

  On<SoundBankPlayer>("withPlayer")->PlaySound("tick");
  EXPECT_EQ(On<SoundPlayer>("withPlayer")->InstanceCount(), 1);

  // Naming a source that is missing (a level without one) is reported, not quietly played elsewhere.
  ISoundPlayer* seam = On<SoundBankPlayer>("withSource");
  qr::LogCapture log;
  // An explicit null is not taken as a request for the object's own source, whose voice count
  // stays at 1.
  seam->PlaySound("tick", nullptr);
  EXPECT_EQ(log.Count(qr::LogLevel::Warning, "tick AudioSource = NULL!"), 1);
  EXPECT_EQ(On<qr::AudioSource>("withSource")->VoiceCount(), 1);
  seam->PlaySound("tick", On<qr::AudioSource>("music"));
  // The looping song is one voice, and the tick is a one-shot beside it.
  EXPECT_EQ(On<qr::AudioSource>("music")->VoiceCount(), 2) << "the named source, not the player's own";
}

TEST_F(Sounds, BankPlayerWithoutABankWarnsOnce) {
  Load(R"({"id":"p","components":[{"type":"SoundBankPlayer"},{"type":"AudioSource"}]})");
  Frames(1);
  qr::LogCapture log;
  On<SoundBankPlayer>("p")->PlaySound("tick");
  EXPECT_EQ(log.Count(qr::LogLevel::Warning, "tick SoundBank = NULL!"), 1);
}

// ---- click sounds ---------------------------------------------------------------------------------------------

TEST_F(Sounds, AControlSwitchedOffAndOnKeepsExactlyOneClickSound) {
  Load(R"({"id":"canvas","components":[{"type":"Canvas"}],"children":[
            {"id":"button","components":[{"type":"Image"},{"type":"Button"},
              {"type":"ButtonClickSound","soundPlayerBase":{"object":"pool","component":"SoundPlayer"}}]},
            {"id":"toggle","components":[{"type":"Image"},{"type":"Toggle"},
              {"type":"ButtonClickSound","soundID":"ui_toggle","soundPlayerBase":{"object":"pool","component":"SoundPlayer"}}]}]},
          {"id":"pool","components":[{"type":"SoundPlayer"}]})");
  // The button names no sound in the scene, so its click is found only if its default identifier
  // is "ui_button_push". The toggle names its own.
  auto bank = Bank({{"ui_button_push", shortClip}, {"ui_toggle", longClip}});
  On<ButtonClickSound>("button")->soundBank = bank;
  On<ButtonClickSound>("toggle")->soundBank = bank;
  Frames(1);
  auto* button = On<qr::Button>("button");
  auto* toggle = On<qr::Toggle>("toggle");
  // Two rounds of off and on. If enabling added a listener and disabling did not remove it, the
  // counts below would be 3 instead of 1.
  for (int i = 0; i < 2; ++i)
    for (qr::GameObject* go : {button->gameObject(), toggle->gameObject()}) {
      go->SetActive(false);
      go->SetActive(true);
    }
  EXPECT_EQ(button->onClickEvent.ListenerCount(), 1);
  EXPECT_EQ(toggle->onValueChangedEvent.ListenerCount(), 1);

  auto* pool = On<SoundPlayer>("pool");
  button->Press();
  EXPECT_EQ(pool->InstanceCount(), 1);
  // No frame runs between the clicks, so the button's sound and the first toggle sound are still
  // playing. Each click needs a new instance: 1 for the button and 2 for the toggle make 3.
  toggle->SetIsOn(!toggle->isOn());
  toggle->SetIsOn(!toggle->isOn());
  EXPECT_EQ(pool->InstanceCount(), 3) << "a toggle clicks for either new value";
}

}  // namespace
