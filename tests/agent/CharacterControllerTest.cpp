// The character controller: ground check and landing, jumping, air control, crouching, facing, climbing, smoothing.
#include <cmath>

#include <gtest/gtest.h>

#include "agent/CharacterController2D.h"
#include "runtime/Engine.h"
#include "runtime/physics/Collider2D.h"
#include "runtime/physics/Rigidbody2D.h"
#include "support/TestSupport.h"

using namespace qr;
using quill::CharacterController2D;

namespace {

// A 0.5 x 0.5 character with its ground probe at its feet and its ceiling probe at its head.
std::string Hero(const std::string& controllerFields, const std::string& bodyFields = "", float y = 0.3f) {
  return R"({"name":"Hero","layer":"Ideas","position":[0,)" + std::to_string(y) + R"(],
    "components":[{"type":"Rigidbody2D","freezeRotation":true)" + bodyFields + R"(},
      {"type":"BoxCollider2D","size":[0.5,0.5]},
      {"type":"CharacterController2D","m_WhatIsGround":["Ground"],"m_GroundCheck":{"object":"feet"},
       "m_CeilingCheck":{"object":"head"})" + controllerFields + R"(}],
    "children":[{"id":"feet","name":"Feet","position":[0,-0.25]},{"id":"head","name":"Head","position":[0,0.25]}]})";
}

const char* kFloor = R"({"name":"Floor","layer":"Ground","position":[0,-0.5],"components":[{"type":"BoxCollider2D","size":[10,1]}]})";

class Controller : public ::testing::Test {
 public:
  void SetUp() override {
    engine.reset();
    engine = testing_support::MakeEngine();
  }
  void Load(const std::string& objects) {
    auto def = testing_support::CompileScene(*engine, R"({"format":1,"objects":[)" + objects + "]}");
    ASSERT_TRUE(def);
    ASSERT_TRUE(engine->LoadSceneNow(def));
    cc = engine->Find("Hero")->GetComponent<CharacterController2D>();
    rb = engine->Find("Hero")->GetComponent<Rigidbody2D>();
  }
  void Steps(int n) {
    for (int i = 0; i < n; ++i) engine->StepFixed();
  }
  std::unique_ptr<Engine> engine;
  CharacterController2D* cc = nullptr;
  Rigidbody2D* rb = nullptr;
};

TEST_F(Controller, LandingIsReportedOnceWithEveryGroundColliderTouched) {
  // Two floor tiles meet under the character, which drops onto both at once.
  Load(Hero("", "", 1.0f) + R"(,
    {"name":"TileL","layer":"Ground","position":[-1,-0.5],"components":[{"type":"BoxCollider2D","size":[2,1]}]},
    {"name":"TileR","layer":"Ground","position":[1,-0.5],"components":[{"type":"BoxCollider2D","size":[2,1]}]},
    {"name":"NotGround","layer":"Obstacles","position":[0,-0.5],"components":[{"type":"BoxCollider2D","size":[1,1]}]})");
  std::vector<std::vector<std::string>> landings;
  cc->OnLandEvent.AddListener([&](const std::vector<Collider2D*>& ground) {
    std::vector<std::string> names;
    for (auto* c : ground) names.push_back(c->gameObject()->name());
    landings.push_back(names);
  });
  Steps(5);
  EXPECT_FALSE(cc->isGrounded());
  Steps(80);
  EXPECT_TRUE(cc->isGrounded());
  ASSERT_EQ(landings.size(), 1u);
  EXPECT_EQ(landings[0], (std::vector<std::string>{"TileL", "TileR"}));
}

TEST_F(Controller, ItsOwnColliderIsNotGround) {
  // The character stands in a ground layer itself, floating: its probe touches only its own collider.
  std::string hero = Hero("", R"(,"gravityScale":0)", 3.0f);
  hero.replace(hero.find(R"("layer":"Ideas")"), 15, R"("layer":"Ground")");
  Load(hero);
  Steps(3);
  EXPECT_FALSE(cc->isGrounded());
}

TEST_F(Controller, JumpsOnlyWhenGroundedAndOncePerStep) {
  Load(std::string(kFloor) + "," + Hero(""));
  Steps(40);
  ASSERT_TRUE(cc->isGrounded());
  cc->Move(0, false, true);
  EXPECT_FALSE(cc->isGrounded()) << "a jump clears grounded at once";
  cc->Move(0, false, true);  // a second jump in the same step does nothing
  Steps(1);
  // One jump force of 400 N on 1 kg over 0.02 s, less a step of gravity.
  EXPECT_NEAR(rb->velocity().y, 400 * 0.02f - 9.81f * 0.02f, 0.05f);
  Steps(3);
  ASSERT_FALSE(cc->isGrounded());
  float vy = rb->velocity().y;
  cc->Move(0, false, true);  // in the air: no force
  Steps(1);
  EXPECT_NEAR(rb->velocity().y, vy - 9.81f * 0.02f, 1e-3f);
}

TEST_F(Controller, InTheAirOnlyAirControlSteers) {
  for (bool airControl : {false, true}) {
    SetUp();
    Load(Hero(airControl ? R"(,"m_AirControl":true)" : "", R"(,"gravityScale":0)", 3.0f));
    Steps(1);
    rb->SetVelocity({1, 0});
    cc->Move(-0.5f, false, false);
    if (airControl) {
      EXPECT_LT(rb->velocity().x, 1.0f);
      EXPECT_FALSE(cc->facingRight());
      EXPECT_LT(engine->Find("Hero")->transform()->localScale().x, 0);
    } else {
      EXPECT_EQ(rb->velocity().x, 1.0f);
      EXPECT_TRUE(cc->facingRight());
      EXPECT_GT(engine->Find("Hero")->transform()->localScale().x, 0);
    }
  }
}

TEST_F(Controller, UnderACeilingMovementIsCrouched) {
  Load(std::string(kFloor) + "," + Hero(R"(,"m_MovementSmoothing":0,"m_CrouchDisableCollider":{"object":"hat"})") + R"(,
    {"name":"Ceiling","layer":"Ground","position":[0,0.7],"components":[{"type":"BoxCollider2D","size":[4,0.3]}]},
    {"id":"hat","name":"Hat","position":[5,5],"components":[{"type":"CircleCollider2D","radius":0.1}]})");
  std::vector<bool> crouches;
  Steps(40);
  ASSERT_TRUE(cc->isGrounded());
  ASSERT_TRUE(cc->OnCrouchEvent) << "made at creation";
  cc->OnCrouchEvent->listeners.AddListener([&](bool c) { crouches.push_back(c); });
  auto* hat = engine->Find("Hat")->GetComponent<Collider2D>();
  cc->Move(0.2f, false, false);
  // 0.2 x 0.36 x 10, reached at once with no smoothing time.
  EXPECT_NEAR(rb->velocity().x, 0.72f, 1e-4f);
  cc->Move(0.2f, false, false);
  EXPECT_EQ(crouches, std::vector<bool>{true});
  EXPECT_FALSE(hat->enabled());
  engine->Find("Ceiling")->SetActive(false);
  cc->Move(0.2f, false, false);
  EXPECT_NEAR(rb->velocity().x, 2.0f, 1e-4f);
  EXPECT_EQ(crouches, (std::vector<bool>{true, false}));
  EXPECT_TRUE(hat->enabled());
}

TEST_F(Controller, FacingFollowsTheSignOfTheMovement) {
  struct Case {
    std::vector<float> moves;
    bool facingRight;
  } cases[] = {
      {{0.1f}, true}, {{-0.1f}, false}, {{0}, true}, {{-0.1f, 0}, false}, {{-0.1f, -0.1f}, false}, {{-0.1f, 0.1f}, true},
  };
  for (const Case& c : cases) {
    SetUp();
    Load(Hero(R"(,"m_AirControl":true)", R"(,"gravityScale":0)", 3.0f));
    Transform* t = engine->Find("Hero")->transform();
    t->SetLocalScale({2, 1, 1});
    for (float m : c.moves) cc->Move(m, false, false);
    EXPECT_EQ(cc->facingRight(), c.facingRight) << c.moves.size() << " moves, last " << c.moves.back();
    EXPECT_EQ(t->localScale().x, c.facingRight ? 2.0f : -2.0f);
  }
}

TEST_F(Controller, WalkingReachesItsTargetSpeedAndClimbingIsStraight) {
  // Without friction the body keeps exactly the velocity the controller gives it.
  std::string hero = Hero("");
  hero.replace(hero.find(R"("size":[0.5,0.5])"), 16, R"("size":[0.5,0.5],"friction":0)");
  Load(std::string(kFloor) + "," + hero);
  Steps(40);
  // The idea's walk: 4 units x 0.02 s per step, so a target of 0.8 units per second.
  for (int i = 0; i < 25; ++i) {
    cc->Move(4 * 0.02f, false, false);
    Steps(1);
  }
  EXPECT_NEAR(rb->velocity().x, 0.8f, 1e-3f);
  cc->Climb(0.2f);
  EXPECT_EQ(rb->velocity().x, 0.0f);
  EXPECT_NEAR(rb->velocity().y, 1.0f, 1e-6f);
}

TEST(SmoothDamp, FollowsTheCriticallyDampedCurveAndStopsAtTheTarget) {
  Vector3 v;
  Vector3 r = CharacterController2D::SmoothDamp({0, 0, 0}, {1, 0, 0}, v, 0.05f, 0.02f);
  // omega = 40, x = 0.8, k = 1 / (1 + 0.8 + 0.48 x^2 + 0.235 x^3)
  const float k = 1.0f / (1 + 0.8f + 0.48f * 0.64f + 0.235f * 0.512f);
  EXPECT_NEAR(r.x, 1 - 1.8f * k, 1e-5f);
  EXPECT_NEAR(v.x, 32 * k, 1e-4f);
  float last = r.x;
  for (int i = 0; i < 30; ++i) {
    r = CharacterController2D::SmoothDamp(r, {1, 0, 0}, v, 0.05f, 0.02f);
    EXPECT_GE(r.x, last);
    EXPECT_LE(r.x, 1.0f) << "never past the target";
    last = r.x;
  }
  EXPECT_NEAR(r.x, 1.0f, 1e-4f);
  // Arriving fast enough to pass the target in one step lands exactly on it with no velocity left.
  Vector3 fast{100, 0, 0};
  r = CharacterController2D::SmoothDamp({0, 0, 0}, {1, 0, 0}, fast, 0.05f, 0.02f);
  EXPECT_EQ(r.x, 1.0f);
  EXPECT_EQ(fast.x, 0.0f);
  // The same speed away from the target is not clamped.
  Vector3 away{-100, 0, 0};
  r = CharacterController2D::SmoothDamp({0, 0, 0}, {1, 0, 0}, away, 0.05f, 0.02f);
  EXPECT_LT(r.x, 0.0f);
}

TEST_F(Controller, JumpForceOperations) {
  struct Case {
    const char* what;
    std::function<void(CharacterController2D&)> run;
    float expected;
  } cases[] = {
      {"scaled twice", [](CharacterController2D& c) { c.ScaleJumpForce(2); c.ScaleJumpForce(2); }, 1600},
      {"set to 0 is ignored", [](CharacterController2D& c) { c.SetJumpForce(0); }, 400},
      {"scaled by 0 is ignored", [](CharacterController2D& c) { c.ScaleJumpForce(0); }, 400},
      {"set", [](CharacterController2D& c) { c.SetJumpForce(10); }, 10},
      {"reset after changes", [](CharacterController2D& c) { c.SetJumpForce(10); c.ScaleJumpForce(3); c.ResetJumpForce(); }, 400},
  };
  for (const Case& c : cases) {
    SetUp();
    Load(Hero(""));
    c.run(*cc);
    EXPECT_EQ(cc->m_JumpForce, c.expected) << c.what;
  }
  // The force to return to is the one authored, captured at creation.
  SetUp();
  Load(Hero(R"(,"m_JumpForce":250)"));
  cc->SetJumpForce(999);
  cc->ResetJumpForce();
  EXPECT_EQ(cc->m_JumpForce, 250);
}

}  // namespace
