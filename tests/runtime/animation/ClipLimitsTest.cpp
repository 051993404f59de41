// A clip so short that one frame spans more cycles than a double can count: the player still fires a bounded number
// of events and returns.
#include <limits>

#include <gtest/gtest.h>

#include "runtime/animation/AnimTestSupport.h"
#include "runtime/animation/ClipPlayer.h"
#include "support/TestSupport.h"

namespace {

// Drives a looping clip with one event at time 0 through three advances per case and checks two
// things: that the hits added by one advance stay within the case's cap, and that the clip time
// read back afterwards is not negative. Each case gets its own engine, receiver and player, so
// neither hits nor clip time carry over from one case to the next.
TEST(ClipLimits, ATinyLoopingClipFiresABoundedNumberOfEvents) {
  anim_test::RegisterTypes();
  struct Case {
    const char* name;
    float length;
    double dt;
    float startTime;
    int maxHits;  // per advance
  };
  const Case cases[] = {
      {"1e-20 s long", 1e-20f, 0.02, 0, qr::ClipPlayer::kMaxCyclesPerAdvance},
      {"the smallest float long", std::numeric_limits<float>::denorm_min(), 0.02, 0, qr::ClipPlayer::kMaxCyclesPerAdvance},
      {"started far into its cycles", 0.001f, 0.02, 1e30f, qr::ClipPlayer::kMaxCyclesPerAdvance},
      {"advanced by an infinite time", 0.5f, std::numeric_limits<double>::infinity(), 0, 1},
      {"advanced by a time that is not a number", 0.5f, std::numeric_limits<double>::quiet_NaN(), 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto engine = testing_support::MakeEngine({}, false);
    auto* receiver = engine->CreateObject("Receiver")->AddComponent<anim_test::Receiver>();
    qr::AnimationClip clip;
    clip.length = c.length;
    clip.loop = true;
    qr::AnimationEvent hit;
    hit.time = 0;
    hit.operation = "Hit";
    clip.events.push_back(hit);
    qr::ClipPlayer player;
    player.Begin(&clip, true, c.startTime, "a test clip");
    for (int frame = 0; frame < 3; ++frame) {
      int before = receiver->Hits();
      player.Advance(c.dt, *receiver, [] { return true; });
      EXPECT_LE(receiver->Hits() - before, c.maxHits);
    }
    // A comparison with NaN is false, so this also fails if the infinite or NaN step leaves the
    // clip time as NaN.
    EXPECT_GE(player.ClipTime(), 0.0f);
  }
}

}  // namespace
