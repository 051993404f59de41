// Decorative motion: the sway against the game clock, the spinner's step, the free turn, bulbs hopping at their own
// pace and out of step through the animator's speed and cycle-offset parameters, and the cloud's settings.
#include <cmath>

#include <gtest/gtest.h>

#include "elements/CloudManager.h"
#include "elements/ImageSineMovement.h"
#include "elements/JumpingIdeaBulbController.h"
#include "elements/ObjectRotator.h"
#include "elements/Rotator.h"
#include "runtime/Engine.h"
#include "runtime/animation/Animator.h"
#include "runtime/animation/AnimatorController.h"
#include "support/TestSupport.h"

using namespace quill;

namespace {

constexpr double kPi = 3.14159265358979323846;

std::unique_ptr<qr::Engine> EmptyScene() {
  auto e = testing_support::MakeEngine();
  e->LoadSceneNow(testing_support::CompileScene(*e, R"({"format":1,"objects":[]})"));
  return e;
}

TEST(ImageSineMovement, SwaysAboutItsRestPlaceByTheGameClock) {
  auto e = EmptyScene();
  qr::GameObject* go = e->CreateObject("Sign");
  go->transform()->SetPosition({100, 50, 0});
  auto* sway = go->AddComponent<ImageSineMovement>();
  e->Frame();
  EXPECT_EQ(sway->originalPos, (qr::Vector3{100, 50, 0}));
  // Both axes off: it stays.
  for (int i = 0; i < 40; ++i) e->Frame();
  EXPECT_EQ(go->transform()->position(), (qr::Vector3{100, 50, 0}));

  sway->MoveAxisY = true;
  EXPECT_NEAR(sway->PositionAt(kPi / 2).y, 66, 1e-4) << "16 above at t = pi/2 with the initial values";
  EXPECT_NEAR(sway->PositionAt(kPi).y, 50, 1e-4) << "back at t = pi";
  EXPECT_FLOAT_EQ(sway->PositionAt(kPi / 2).x, 100);
  sway->MoveAxisX = true;
  sway->MoveSpeedX = 2;
  sway->MoveDistanceX = 10;
  EXPECT_NEAR(sway->PositionAt(kPi / 4).x, 110, 1e-4);
  e->Frame();
  EXPECT_EQ(go->transform()->position(), sway->PositionAt(e->time().FixedTime()));

  // Game time: with the time scale at 0 it holds still.
  e->time().SetTimeScale(0);
  const qr::Vector3 held = go->transform()->position();
  for (int i = 0; i < 20; ++i) e->Frame();
  EXPECT_EQ(go->transform()->position(), held);
}

TEST(Rotator, SixDegreesAFixedStep) {
  auto e = EmptyScene();
  qr::GameObject* go = e->CreateObject("Spinner");
  go->AddComponent<Rotator>();
  e->Frame();  // one frame of 0.02 s: one fixed step
  EXPECT_NEAR(go->transform()->localRotation().ZDegrees(), 6, 1e-3);
  for (int i = 0; i < 9; ++i) e->Frame();
  EXPECT_NEAR(go->transform()->localRotation().ZDegrees(), 60, 1e-2);
  e->time().SetTimeScale(0);
  for (int i = 0; i < 5; ++i) e->Frame();
  EXPECT_NEAR(go->transform()->localRotation().ZDegrees(), 60, 1e-2) << "no fixed steps, no turn";
}

TEST(ObjectRotator, TurnsAtItsRateAboutItsAxis) {
  struct Case {
    const char* what;
    float rate;
    qr::Vector3 axis;
    float afterHalfASecond;  // degrees
  } cases[] = {
      {"rate 0 never turns", 0, {0, 0, 1}, 0},
      {"about z", 90, {0, 0, 1}, 45},
      {"the other way about -z", 90, {0, 0, -1}, -45},
      {"an axis out of the picture's plane", 90, {1, 0, 0}, 0},
      {"a tilted axis turns by its z part", 90, {0, 1, 1}, 45 / std::sqrt(2.0f)},
  };
  for (const Case& c : cases) {
    auto e = EmptyScene();
    qr::GameObject* go = e->CreateObject("Turner");
    auto* r = go->AddComponent<ObjectRotator>();
    r->RotationRate = c.rate;
    r->RotationAxis = c.axis;
    e->Frame();  // starts (takes its object), and turns its first frame
    EXPECT_EQ(r->objectRef.Get(), go) << c.what;
    for (int i = 0; i < 24; ++i) e->Frame();
    EXPECT_NEAR(go->transform()->localRotation().ZDegrees(), c.afterHalfASecond, 1e-2) << c.what;
  }
}

// Three bulbs on the shipped bounce (half a unit up at the middle of its one-second hop): one plain, one half a
// cycle on, one at twice the pace.
TEST(JumpingIdeaBulbController, BulbsHopAtTheirOwnPaceAndOutOfStep) {
  auto e = EmptyScene();
  auto bulb = [&](float speed, float offset) {
    qr::GameObject* go = e->CreateObject("Bulb");
    auto* a = go->AddComponent<qr::Animator>();
    a->SetController(e->assets().Load<qr::AnimatorController>("animations/decoration/BulbBounce.json"));
    auto* c = go->AddComponent<JumpingIdeaBulbController>();
    c->AnimSpeedFactor = speed;
    c->AnimCycleOffset = offset;
    return go;
  };
  qr::GameObject* plain = bulb(1, 0);
  qr::GameObject* late = bulb(1, 0.5f);
  qr::GameObject* quick = bulb(2, 0);
  e->Frame();
  EXPECT_FLOAT_EQ(plain->GetComponent<qr::Animator>()->GetFloat("JumpSpeed"), 1);
  EXPECT_FLOAT_EQ(late->GetComponent<qr::Animator>()->GetFloat("CycleOffset"), 0.5f);
  // The controllers start in the first frame, before the animators first advance.
  for (int i = 0; i < 4; ++i) e->Frame();
  const float t = 0.1f;  // seconds of animation of the plain bulb: 5 frames
  auto height = [](qr::GameObject* g) { return g->transform()->position().y; };
  auto curve = [](float phase) {  // the bounce's keys, every 0.1 of the hop
    const float keys[] = {0, 0.18f, 0.32f, 0.42f, 0.48f, 0.5f, 0.48f, 0.42f, 0.32f, 0.18f, 0};
    phase -= std::floor(phase);
    const float at = phase * 10;
    const int i = std::min(9, static_cast<int>(at));
    return keys[i] + (keys[i + 1] - keys[i]) * (at - static_cast<float>(i));
  };
  EXPECT_NEAR(height(plain), curve(t), 1e-3);
  EXPECT_NEAR(height(late), curve(t + 0.5f), 1e-3) << "half a hop ahead";
  EXPECT_NEAR(height(quick), curve(2 * t), 1e-3) << "twice the pace";
  EXPECT_GT(std::abs(height(plain) - height(late)), 0.05f);
}

TEST(JumpingIdeaBulbController, AnimationParametersMustBeFloatsThatExist) {
  const char* bad[] = {
      R"({"format":1,"parameters":[{"name":"On","type":"bool"}],
          "states":[{"name":"S","speedParameter":"On","clip":{"length":1}}]})",
      R"({"format":1,"states":[{"name":"S","cycleOffsetParameter":"Nope","clip":{"length":1}}]})",
  };
  const char* expected[] = {"$.states[0].speedParameter: \"On\" is not a float parameter",
                            "$.states[0].cycleOffsetParameter: no parameter \"Nope\""};
  for (int i = 0; i < 2; ++i) {
    std::vector<std::string> errors;
    EXPECT_FALSE(qr::ParseAnimatorControllerText(bad[i], "animations/x.json", testing_support::TestRegistry(), errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(expected[i]), std::string::npos) << errors[0];
  }
}

TEST(CloudManager, HandsItsSettingsToTheControllerAndScalesTheCloud) {
  auto e = EmptyScene();
  ASSERT_TRUE(e->LoadSceneNow("DevAids"));
  qr::GameObject* cloud = e->Find("Cloud");
  auto* manager = cloud->GetComponent<CloudManager>();
  auto* controller = cloud->GetComponent<JumpingIdeaBulbController>();
  EXPECT_FLOAT_EQ(controller->AnimSpeedFactor, manager->cloudSpeed);
  EXPECT_FLOAT_EQ(controller->AnimCycleOffset, manager->cloudOffset);
  EXPECT_EQ(e->Find("Picture")->transform()->localScale(), (qr::Vector3{1.4f, 1.4f, 0}));
  EXPECT_FLOAT_EQ(cloud->GetComponent<qr::Animator>()->GetFloat("JumpSpeed"), 0.03f);
  // Its offset puts it 0.45 of the way along its 26-unit crossing from the start.
  e->Frame();
  EXPECT_NEAR(cloud->transform()->position().x, -13 + 0.45f * 26 + 0.03f * 0.02f * 26, 0.02f);

  // Without both references it leaves everything alone.
  qr::GameObject* lone = e->CreateObject("Lone");
  auto* c2 = lone->AddComponent<JumpingIdeaBulbController>();
  auto* m2 = lone->AddComponent<CloudManager>();
  m2->cloudAnimProperties = c2;
  m2->cloudSpeed = 9;
  m2->Apply();
  EXPECT_FLOAT_EQ(c2->AnimSpeedFactor, 1);
}

}  // namespace
