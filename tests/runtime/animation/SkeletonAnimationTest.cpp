// The skeletal-animation stand-in: named animations, restarts, speed, and the shipped avatar file.
#include <gtest/gtest.h>

#include "runtime/Log.h"
#include "runtime/animation/AnimTestSupport.h"
#include "runtime/animation/SkeletonAnimation.h"
#include "support/TestSupport.h"

using namespace qr;
using anim_test::RunFrames;

namespace {

const char* kAvatar = R"({"format":1,"states":[
  {"name":"idle","clip":{"length":1,"loop":true,"position":[{"time":0,"value":[0,0]},{"time":1,"value":[0,1]}]}},
  {"name":"thinking","clip":{"length":0.5,"loop":true,"events":[{"time":0.25,"operation":"Hit"}]}},
  {"name":"talking","clip":{"length":0.4}}]})";

class SkeletonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    anim_test::RegisterTypes();
    engine = testing_support::MakeEngine();
    go = engine->CreateObject("Avatar");
    receiver = go->AddComponent<anim_test::Receiver>();
    skeleton = go->AddComponent<SkeletonAnimation>();
    skeleton->skeletonData = anim_test::Controller(kAvatar);
  }
  std::unique_ptr<Engine> engine;
  GameObject* go = nullptr;
  anim_test::Receiver* receiver = nullptr;
  SkeletonAnimation* skeleton = nullptr;
};

TEST_F(SkeletonTest, SettingTheSameNameKeepsPlayingAnotherRestarts) {
  skeleton->SetAnimationName("thinking");
  for (int i = 0; i < 50; ++i) {
    // If these repeats restarted the clip, the track time would stay near one frame instead of
    // reaching 50 x 0.02 = 1 s.
    skeleton->SetAnimation("thinking", 1);  // as a spawner does every step
    engine->Frame();
  }
  EXPECT_NEAR(skeleton->TrackTime(), 1.0f, 1e-4);
  // The clip lasts 0.5 s with its event at 0.25 s, so 1 s of play passes it at 0.25 and 0.75 s.
  EXPECT_EQ(receiver->Hits(), 2);
  skeleton->SetAnimation("talking", 0.8f);
  EXPECT_EQ(skeleton->AnimationName(), "talking");
  EXPECT_FLOAT_EQ(skeleton->TrackTime(), 0);
  RunFrames(*engine, 10);
  // 10 frames x 0.02 s x speed 0.8 = 0.16 s.
  EXPECT_NEAR(skeleton->TrackTime(), 0.16f, 1e-4);
  // A different loop flag for the same name counts as a new request.
  skeleton->loop = false;
  skeleton->SetAnimationName("talking");
  EXPECT_FLOAT_EQ(skeleton->TrackTime(), 0);
  // Even at speed 0.8 these frames cover 0.64 s, past the end of the 0.4 s clip.
  RunFrames(*engine, 40);
  EXPECT_TRUE(skeleton->IsComplete());
}

TEST_F(SkeletonTest, UnknownNameWarnsOnceAndHoldsThePose) {
  skeleton->SetAnimationName("idle");
  RunFrames(*engine, 25);
  // Idle moves y from 0 to 1 in one second, so 25 frames stop it halfway, clearly away from both
  // keys.
  const float y = go->transform()->localPosition().y;
  EXPECT_NEAR(y, 0.5f, 1e-4);
  LogCapture log;
  skeleton->SetAnimationName("dance");
  skeleton->SetAnimationName("dance");
  RunFrames(*engine, 10);
  EXPECT_EQ(log.CountLevel(LogLevel::Warning), 1);
  EXPECT_TRUE(log.Contains(LogLevel::Warning,
                           "SkeletonAnimation on \"Avatar\": no animation \"dance\" in animations/test.json"));
  EXPECT_FLOAT_EQ(go->transform()->localPosition().y, y);
  EXPECT_FALSE(skeleton->HasAnimation("dance"));
  EXPECT_TRUE(skeleton->HasAnimation("talking"));
}

TEST_F(SkeletonTest, TimeScaleAndGameTime) {
  skeleton->SetAnimation("idle", 0.5f);
  RunFrames(*engine, 20);
  EXPECT_NEAR(skeleton->TrackTime(), 0.2f, 1e-4);
  engine->time().SetTimeScale(0);
  RunFrames(*engine, 20);
  EXPECT_NEAR(skeleton->TrackTime(), 0.2f, 1e-4);
  // Disabled before time runs again, so the next 20 frames test the disabling and not the zero
  // time scale.
  skeleton->SetEnabled(false);
  engine->time().SetTimeScale(1);
  RunFrames(*engine, 20);
  EXPECT_NEAR(skeleton->TrackTime(), 0.2f, 1e-4);
}

TEST(SkeletonData, AuthoredNameStartsOnceTheObjectExists) {
  anim_test::RegisterTypes();
  auto e = testing_support::MakeEngine();
  auto def = testing_support::CompileScene(*e, R"({"format":1,"objects":[{"name":"Avatar","components":[
      {"type":"SkeletonAnimation","AnimationName":"thinking","timeScale":2,
       "skeletonData":{"asset":"animations/sample/avatar.json"}}]}]})");
  ASSERT_TRUE(def);
  ASSERT_TRUE(e->LoadSceneNow(def));
  auto* s = e->FindObjectOfType<SkeletonAnimation>();
  ASSERT_TRUE(s);
  EXPECT_EQ(s->AnimationName(), "thinking");
  for (const char* name : {"idle", "thinking", "talking"}) EXPECT_TRUE(s->HasAnimation(name)) << name;
  RunFrames(*e, 10);
  // 10 frames x 0.02 s x time scale 2 = 0.4 s, still inside the first 0.5 s cycle.
  EXPECT_NEAR(s->TrackTime(), 0.4f, 1e-4);
}

}  // namespace
