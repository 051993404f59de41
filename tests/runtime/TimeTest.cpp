// The headless time model: 0.02 s of real time a frame; fixed steps follow scaled time.
#include <gtest/gtest.h>

#include "runtime/Engine.h"
#include "runtime/TestComponents.h"
#include "support/TestSupport.h"

using namespace qr;

namespace {

// Counts fixed steps and frames separately, since a time scale other than 1 makes the two numbers
// differ.
class StepCounter : public Component {
 public:
  int fixed = 0, frames = 0;
  double lastFixedDt = 0, lastRealFixedDt = 0;
  void FixedUpdate() override {
    ++fixed;
    // Read inside the step on purpose: here the time object reports the length of the step, not of
    // the frame around it.
    lastFixedDt = engine().time().DeltaTime();
    lastRealFixedDt = engine().time().UnscaledDeltaTime();
  }
  void Update() override { ++frames; }
};

struct TimeCase {
  float scale;
  int frames;
  long long expectedFixedSteps;
  double expectedGameTime;
};

TEST(TimeModel, FixedStepsFollowTheTimeScale) {
  // Steps are frames * 0.02 * scale / 0.02. At scale 0.5, 100 frames give 1.0 s of game time and
  // 50 steps; at scale 3, 10 frames give 0.6 s and 30 steps.
  const TimeCase cases[] = {{1, 100, 100, 2.0}, {2, 100, 200, 4.0}, {0, 100, 0, 0.0}, {0.5f, 100, 50, 1.0}, {3, 10, 30, 0.6}};
  for (const TimeCase& c : cases) {
    auto engine = testing_support::MakeEngine({}, false);
    GameObject* go = engine->CreateObject("counter");
    auto* counter = go->AddComponent<StepCounter>();
    engine->time().SetTimeScale(c.scale);
    for (int i = 0; i < c.frames; ++i) engine->Frame();
    EXPECT_EQ(engine->time().FixedStepCount(), c.expectedFixedSteps) << "scale " << c.scale;
    EXPECT_EQ(counter->fixed, c.expectedFixedSteps) << "scale " << c.scale;
    EXPECT_EQ(counter->frames, c.frames);
    EXPECT_NEAR(engine->time().GameTime(), c.expectedGameTime, 1e-4) << "scale " << c.scale;
    EXPECT_NEAR(engine->time().RealTime(), c.frames * 0.02, 1e-4);
    EXPECT_EQ(engine->time().FrameCount(), c.frames);
    // At scale 0 no step ran, so nothing was stored, and the division below would be by zero.
    if (c.scale > 0) {
      // Inside a fixed step: the step's length in game time, and the real time it stands for.
      EXPECT_FLOAT_EQ(counter->lastFixedDt, 0.02f);
      EXPECT_NEAR(counter->lastRealFixedDt, 0.02 / c.scale, 1e-6);
    }
  }
}

TEST(TimeModel, FrameLengthsInGameAndRealTime) {
  auto engine = testing_support::MakeEngine({}, false);
  engine->time().SetTimeScale(2);
  engine->Frame();
  EXPECT_FLOAT_EQ(engine->time().DeltaTime(), 0.04f);
  EXPECT_FLOAT_EQ(engine->time().UnscaledDeltaTime(), 0.02f);
  // A stalled window frame counts for at most the maximum frame length.
  engine->time().SetTimeScale(1);
  // The frame at scale 2 has already run steps, so only the difference counts.
  long long before = engine->time().FixedStepCount();
  engine->Frame(5.0);
  // 5 s would hold 250 steps of 0.02 s; the 16 that run cover 0.32 s, which shows the cut.
  EXPECT_EQ(engine->time().FixedStepCount() - before, 16);
}

TEST(TimeModel, HeadlessScreenIsLandscape1280x720) {
  auto engine = testing_support::MakeEngine({}, false);
  EXPECT_EQ(engine->screenWidth(), 1280);
  EXPECT_EQ(engine->screenHeight(), 720);
  EXPECT_TRUE(engine->IsLandscape());
  engine->SetScreenSize(720, 1280);
  EXPECT_FALSE(engine->IsLandscape());
  // A square screen counts as landscape.
  engine->SetScreenSize(800, 800);
  EXPECT_TRUE(engine->IsLandscape());
}

TEST(TimeModel, OneSeededRandomSourceRepeatsARun) {
  auto a = testing_support::MakeEngine({}, false);
  std::vector<float> first;
  for (int i = 0; i < 5; ++i) first.push_back(a->random().Range(0.0f, 10.0f));
  // The first engine is gone before the second is made, so equal numbers come from the seed and
  // not from a shared source.
  a.reset();
  auto b = testing_support::MakeEngine({}, false);
  for (int i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(b->random().Range(0.0f, 10.0f), first[i]);
  for (int i = 0; i < 1000; ++i) {
    // With whole numbers the upper bound is left out: 2, 3 and 4 may come, 5 may not.
    int v = b->random().Range(2, 5);
    EXPECT_GE(v, 2);
    EXPECT_LT(v, 5);
  }
}

}  // namespace
