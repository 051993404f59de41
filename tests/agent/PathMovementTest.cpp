// The idea's scripted paths on the shipped template: the Bezier and straight points and their per-step advances,
// the jump's end (exit velocity, landing rule), and the connection ride on stand-in lines (a fixture component that
// gives the ride its points and answers as a connection line does): hand-over with its minimum wait, the line
// switched off under the idea, the end with and without the exit jump.
#include <cmath>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "agent/CharacterController2D.h"
#include "agent/IRideLine.h"
#include "agent/IdeaTestSupport.h"
#include "elements/PipeBehavior.h"
#include "elements/TrampolineTriggerBehavior.h"
#include "runtime/GameObject.h"
#include "runtime/animation/Animator.h"
#include "runtime/physics/Collider2D.h"
#include "runtime/physics/Rigidbody2D.h"
#include "runtime/render/LineRenderer.h"

using quill::IdeaBehavior;
using quill::IdeaStates;
using quill::TrampolineTriggerBehavior;
using qr::Vector3;

namespace {

constexpr float kStand = 0.3f;  // body centre of an idea standing on the corridor floor
constexpr float kStep = 0.02f;

void ExpectNear(Vector3 a, Vector3 b, float tolerance = 1e-5f) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

// ---- the curves ------------------------------------------------------------------------------------------------

TEST(PathCurves, BezierPointWithClampedProgress) {
  struct Case {
    Vector3 s, c, e;
    float t;
    Vector3 expected;
  };
  const Case cases[] = {
      {{0, 0}, {1, 2}, {2, 0}, 0.5f, {1, 1}},
      {{0, 0}, {1, 2}, {2, 0}, 0, {0, 0}},
      {{0, 0}, {1, 2}, {2, 0}, 1, {2, 0}},
      {{0, 0}, {1, 2}, {2, 0}, 0.9f, {1.8f, 0.36f}},
      {{0, 0}, {1, 2}, {2, 0}, 0.25f, {0.5f, 0.75f}},
      {{0, 0}, {1, 2}, {2, 0}, -0.5f, {0, 0}},  // clamped to the start
      {{0, 0}, {1, 2}, {2, 0}, 1.7f, {2, 0}},   // clamped to the end
      {{1, 1, 3}, {1, 1, 3}, {5, -3, 3}, 0.5f, {2, 0, 3}},
      {{-2, 4}, {0, 8}, {2, 4}, 0.5f, {0, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "t " << c.t);
    ExpectNear(IdeaBehavior::BezierPoint(c.s, c.c, c.e, c.t), c.expected);
  }
}

TEST(PathCurves, StraightPointWithClampedProgress) {
  struct Case {
    Vector3 s, e;
    float t;
    Vector3 expected;
  };
  const Case cases[] = {
      {{10, 5}, {12, 5}, 0.5f, {11, 5}}, {{0, 0}, {0, 3}, 0.25f, {0, 0.75f}}, {{1, 2}, {3, 6}, -1, {1, 2}},
      {{1, 2}, {3, 6}, 2, {3, 6}},       {{1, 2}, {3, 6}, 1, {3, 6}},
  };
  for (const Case& c : cases) ExpectNear(IdeaBehavior::StraightPoint(c.s, c.e, c.t), c.expected);
}

TEST(PathCurves, CalcBezierPointRaisesTheMidpoint) {
  struct Case {
    Vector3 from, to;
    float up;
    Vector3 expected;
  };
  const Case cases[] = {
      {{0, 0}, {2, 0}, 1, {1, 1}},
      {{-1, 0.3f}, {2, 0.3f}, 3, {0.5f, 3.3f}},
      {{0, 0, 4}, {0, 2, 4}, 0, {0, 1, 4}},    // z is kept
      {{1, 1}, {3, 5}, -2, {2, 1}},             // a negative height lowers it
      {{5, 5}, {5, 5}, 0.5f, {5, 5.5f}},        // no length: straight up from the point
  };
  for (const Case& c : cases) ExpectNear(TrampolineTriggerBehavior::calcBezierPoint(c.from, c.to, c.up), c.expected);
}

// ---- a stand-in connection line --------------------------------------------------------------------------------

// Gives a ride its points the way a connection line does, and answers the idea's questions as one: on or off, and
// what comes after its end (a next stand-in line, ending the ride itself, or nothing).
class StandInLine : public qr::Component, public quill::IRideLine {
 public:
  Vector3 start, end, control;
  float scale = 1;  // the line object's local x scale, half its length
  bool on = true;
  StandInLine* next = nullptr;
  bool endsRideItself = false;
  int asked = 0;
  std::vector<Vector3> askedAt;

  void Board(IdeaBehavior& idea, float progress = 0) {
    idea.StartConnectionMovement(start, end, control, gameObject(), scale, progress);
  }
  bool IsActivated() const override { return on; }
  bool SetNextLine(IdeaBehavior* idea, Vector3 lastEndPoint) override {
    ++asked;
    askedAt.push_back(lastEndPoint);
    if (endsRideItself) {
      idea->StopConnectionMovement();
      return true;
    }
    if (!next) return false;
    // The scale of the line being left, as the connection line passes it.
    idea->StartConnectionMovement(next->start, next->end, next->control, next->gameObject(), scale);
    return true;
  }
};

class Paths : public idea_test::IdeaWorld {
 public:
  void SetUp() override {
    IdeaWorld::SetUp();
    LoadFixture("agent/fixtures/Corridor.json");
  }
  // A standing idea in a running level, its body at rest, so that the path alone moves it.
  IdeaBehavior* StillIdea(Vector3 at = {0, kStand, 0}, float direction = 1) {
    IdeaBehavior* idea = PlaceIdea(at, 0, direction);
    Play();
    Frames(10);
    idea->rigidbody2d->SetVelocity({0, 0});
    return idea;
  }
  StandInLine* Line(Vector3 s, Vector3 e, Vector3 c, float scale = 1) {
    auto* line = engine->CreateObject("Line")->AddComponent<StandInLine>();
    line->start = s;
    line->end = e;
    line->control = c;
    line->scale = scale;
    return line;
  }
  quill::PipeBehavior* Pipe(std::vector<Vector3> points) {
    qr::GameObject* go = engine->CreateObject("Pipe");
    go->AddComponent<qr::LineRenderer>()->SetPositions(std::move(points));
    return go->AddComponent<quill::PipeBehavior>();
  }
  static Vector3 At(IdeaBehavior* i) { return i->transform()->position(); }
};

// ---- the advances ----------------------------------------------------------------------------------------------

TEST_F(Paths, EachPathAdvancesItsProgressByItsRate) {
  struct Case {
    const char* what;
    std::function<void(Paths&, IdeaBehavior&)> start;
    float perStep;  // progress added by one fixed step of 0.02 s
    bool straight;
  };
  const Case cases[] = {
      {"jump at JumpSpeed 1",
       [](Paths&, IdeaBehavior& i) { i.StartJump({0, kStand}, {2, kStand}, {1, 2}, nullptr); }, 1 * kStep, false},
      {"jump at its own speed 2.5",
       [](Paths&, IdeaBehavior& i) { i.StartJump({0, kStand}, {2, kStand}, {1, 2}, nullptr, 2.5f); }, 2.5f * kStep, false},
      {"ride on a line of scale 1.5: 2 x 1.5 x ConnectionMoveSpeed 0.5",
       [](Paths& t, IdeaBehavior& i) { t.Line({0, kStand}, {3, 2}, {1, 3}, 1.5f)->Board(i); }, 1.5f * kStep, false},
      {"ride on a line of scale 0: the scale becomes 1",
       [](Paths& t, IdeaBehavior& i) { t.Line({0, kStand}, {3, 2}, {1, 3}, 0)->Board(i); }, 0.5f * kStep, false},
      {"pipe segment, whatever its length",
       [](Paths& t, IdeaBehavior& i) {
         i.StartPipeMovement({0, kStand}, {0, 4}, t.Pipe({{0, 0}, {0, 9}})->gameObject(), 1, 7, false);
       },
       1 * kStep, true},
      {"turbo pipe segment",
       [](Paths& t, IdeaBehavior& i) {
         i.StartPipeMovement({0, kStand}, {3, kStand}, t.Pipe({{0, 0}, {3, 0}})->gameObject(), 1, 3, true);
       },
       2 * kStep, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    IdeaBehavior* idea = StillIdea();
    c.start(*this, *idea);
    EXPECT_FLOAT_EQ(idea->movementProgress, 0);
    Frames(1);
    EXPECT_NEAR(idea->movementProgress, c.perStep, 1e-6f);
    Frames(9);
    EXPECT_NEAR(idea->movementProgress, 10 * c.perStep, 1e-5f);
    const Vector3 expected =
        c.straight ? IdeaBehavior::StraightPoint(idea->startMovementPoint, idea->endMovementPoint, idea->movementProgress)
                   : IdeaBehavior::BezierPoint(idea->startMovementPoint, idea->bezierMovementPoint,
                                               idea->endMovementPoint, idea->movementProgress);
    ExpectNear(At(idea), expected, 1e-4f);
  }
}

TEST_F(Paths, AJumpTakesAboutFiftyStepsAndEndsInTheNext) {
  IdeaBehavior* idea = StillIdea();
  idea->StartJump({0, kStand}, {2, kStand + 3}, {1, 5}, nullptr);  // ends in the air: no landing shortens it
  int steps = 0;
  while (idea->movementProgress < 1 && steps < 100) {
    Frames(1);
    ++steps;
  }
  EXPECT_GE(steps, 50);
  EXPECT_LE(steps, 51) << "the 51st addition crosses 1 in single precision at worst";
  EXPECT_EQ(idea->state(), IdeaStates::Jump) << "complete, not yet ended";
  ExpectNear(At(idea), {2, kStand + 3, 0}, 1e-4f);
  Frames(1);
  EXPECT_EQ(idea->state(), IdeaStates::Walking);
}

TEST_F(Paths, StopJumpLeavesAlongTheArcsEnd) {
  IdeaBehavior* idea = StillIdea();
  idea->StartJump({0, 0}, {2, 0}, {1, 2}, nullptr, 3);
  idea->bezierScaleX = 4;
  idea->StopJump();
  const qr::Vector2 v = idea->rigidbody2d->velocity();
  EXPECT_NEAR(v.x, 2.0f, 1e-4f) << "ten times B(1) - B(0.9)";
  EXPECT_NEAR(v.y, -3.6f, 1e-4f);
  EXPECT_FLOAT_EQ(idea->bezierScaleX, 1);
  EXPECT_FLOAT_EQ(idea->CurrentJumpSpeed, idea->JumpSpeed);
  EXPECT_EQ(idea->state(), IdeaStates::Walking);
  EXPECT_FLOAT_EQ(idea->rigidbody2d->gravityScale(), 1);
  EXPECT_TRUE(idea->collider2d->enabled());
}

// The landing handler, called as the controller calls it, with the ground colliders of the landing.
TEST_F(Paths, ALandingEndsAJumpOnlyAfterItsMidpointAndNotOnIdeasBoundForATrampoline) {
  IdeaBehavior* other = PlaceIdea({3, kStand, 0}, 1);
  struct Case {
    const char* what;
    float progress;
    bool pathObject;     // the jump approaches a trampoline
    int ground;          // 0: the floor; 1: an idea approaching a trampoline; 2: an idea that is not; 3: both ideas
    bool ends;
  };
  const Case cases[] = {
      {"first half", 0.49f, false, 0, false},
      {"the midpoint", 0.5f, false, 0, true},
      {"second half", 0.8f, false, 0, true},
      {"approaching a trampoline", 0.8f, true, 0, false},
      {"only on an idea bound for a trampoline", 0.8f, false, 1, false},
      {"on an idea that walks", 0.8f, false, 2, true},
      {"an idea bound for a trampoline, then the floor", 0.8f, false, 3, true},
  };
  IdeaBehavior* idea = StillIdea();
  qr::Collider2D* floor = engine->Find("Floor")->GetComponent<qr::Collider2D>();
  qr::GameObject* trigger = engine->CreateObject("Trigger");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.ground == 1 || c.ground == 3) other->StartJump({3, kStand}, {4, kStand}, {3.5f, 1}, trigger);
    else other->StopJump();
    std::vector<qr::Collider2D*> ground;
    if (c.ground == 0) ground = {floor};
    if (c.ground >= 1) ground = {other->collider2d.Get()};
    if (c.ground == 3) ground.push_back(floor);
    idea->StartJump({0, 1}, {2, 1}, {1, 3}, c.pathObject ? trigger : nullptr);
    idea->movementProgress = c.progress;
    idea->characterController->OnLandEvent.Invoke(ground);
    EXPECT_EQ(idea->state() == IdeaStates::Walking, c.ends);
  }
}

// ---- the connection ride ---------------------------------------------------------------------------------------

TEST_F(Paths, ARideFollowsItsLineAndWalksOffItsEnd) {
  IdeaBehavior* idea = StillIdea({-2, kStand, 0});
  StandInLine* line = Line({-2, kStand}, {2, 1.5f}, {0, 2.5f}, 2);
  line->Board(*idea, 0.25f);
  EXPECT_EQ(idea->state(), IdeaStates::ConnectionMovement);
  EXPECT_FLOAT_EQ(idea->movementProgress, 0.25f);
  EXPECT_FLOAT_EQ(idea->bezierScaleX, 4) << "twice the line's scale";
  EXPECT_EQ(idea->bezierObject.Get(), line->gameObject());
  EXPECT_FALSE(idea->collider2d->enabled());
  EXPECT_FLOAT_EQ(idea->rigidbody2d->gravityScale(), 0);
  EXPECT_EQ(SoundsOf(idea)->Count("bulb_connection"), 1) << "the ride's loop";
  // 0.75 to go at 2 x 2 x 0.5 x 0.02 = 0.04 a step: 19 steps to the end, the 20th asks the line.
  Frames(19);
  ExpectNear(At(idea), {2, 1.5f, 0}, 1e-4f);
  EXPECT_EQ(line->asked, 0);
  Frames(1);
  EXPECT_EQ(line->asked, 1);
  ASSERT_EQ(line->askedAt.size(), 1u);
  ExpectNear(line->askedAt[0], {2, 1.5f, 0});
  EXPECT_EQ(idea->state(), IdeaStates::Walking) << "no next line: the ride ends";
  EXPECT_TRUE(idea->collider2d->enabled());
  EXPECT_FLOAT_EQ(idea->bezierScaleX, 1);
  EXPECT_TRUE(idea->rigidbody2d->simulated());
  EXPECT_FALSE(idea->bezierObject);
}

TEST_F(Paths, WithConnectionMoveJumpOnEndTheRideEndsInAJumpForward) {
  IdeaBehavior* idea = StillIdea({-2, kStand, 0}, -1);
  idea->ConnectionMoveJumpOnEnd = true;
  StandInLine* line = Line({-2, kStand}, {-4, 2}, {-3, 3}, 1);
  line->Board(*idea, 0.95f);
  ASSERT_TRUE(RunUntil([&] { return idea->state() == IdeaStates::Jump; }, 10));
  EXPECT_FALSE(idea->bezierObject) << "a free jump";
  const Vector3 s = idea->startMovementPoint;
  ExpectNear(idea->endMovementPoint, s + Vector3(-1, 0, 0));
  ExpectNear(idea->bezierMovementPoint, TrampolineTriggerBehavior::calcBezierPoint(s, s + Vector3(-1, 0, 0), 1));
  EXPECT_NEAR(s.x, -4 - 4 * kStep, 1e-4f) << "from where the stop left it: one walking step past the end";
}

TEST_F(Paths, TheLineHandsTheIdeaToTheNextWithItsOwnScale) {
  IdeaBehavior* idea = StillIdea({-2, kStand, 0});
  StandInLine* a = Line({-2, kStand}, {0, 2}, {-1, 3}, 1.25f);
  StandInLine* b = Line({0, 2}, {3, 2}, {1.5f, 2.5f}, 3);
  a->next = b;
  a->Board(*idea, 0.5f);
  ASSERT_TRUE(RunUntil([&] { return idea->bezierObject.Get() == b->gameObject(); }, 100));
  EXPECT_EQ(idea->state(), IdeaStates::ConnectionMovement);
  EXPECT_FLOAT_EQ(idea->movementProgress, 0) << "from the next line's beginning";
  EXPECT_FLOAT_EQ(idea->bezierScaleX, 2.5f) << "twice the scale of the line it left";
  ExpectNear(idea->startMovementPoint, b->start);
  EXPECT_EQ(a->asked, 1);
}

// A hand-over within 0.05 s of game time after a ride stopped is declined; the line is asked again in the next
// steps, the idea waiting at the end of its line, until the wait is over.
TEST_F(Paths, AHandOverWaitsOutTheMinimumTimeAfterAStop) {
  IdeaBehavior* idea = StillIdea({-2, kStand, 0});
  StandInLine* a = Line({-2, kStand}, {0, 2}, {-1, 3}, 1);
  StandInLine* b = Line({0, 2}, {3, 2}, {1.5f, 2.5f}, 1);
  a->next = b;
  idea->StartConnectionMovement(a->start, a->end, a->control, a->gameObject(), 1, 0.5f);
  idea->StopConnectionMovement();  // a ride ends ...
  a->Board(*idea, 0.99f);          // ... and a starter puts the idea on a line at once
  Frames(1);  // 0.02 s after the stop: the end of the line
  EXPECT_FLOAT_EQ(idea->movementProgress, 1);
  EXPECT_EQ(a->asked, 0);
  Frames(1);  // 0.04 s
  EXPECT_EQ(a->asked, 1);
  EXPECT_EQ(idea->bezierObject.Get(), a->gameObject()) << "declined: still at the end of the first line";
  EXPECT_EQ(idea->state(), IdeaStates::ConnectionMovement);
  Frames(1);  // 0.06 s
  EXPECT_EQ(a->asked, 2);
  EXPECT_EQ(idea->bezierObject.Get(), b->gameObject()) << "the next line takes it";
  EXPECT_FLOAT_EQ(idea->movementProgress, 0);
}

TEST_F(Paths, TheWaitRunsOnlyWhileTheGameDoes) {
  IdeaBehavior* idea = StillIdea({-2, kStand, 0});
  StandInLine* b = Line({0, 2}, {3, 2}, {1.5f, 2.5f}, 1);
  idea->StopConnectionMovement();
  ld()->SetGamePaused(true);
  Frames(100);  // two seconds of paused game time use up nothing
  ld()->SetGamePaused(false);
  idea->StartConnectionMovement(b->start, b->end, b->control, b->gameObject(), 1);
  EXPECT_EQ(idea->state(), IdeaStates::Walking) << "refused: the wait has not run";
  Frames(3);
  idea->StartConnectionMovement(b->start, b->end, b->control, b->gameObject(), 1);
  EXPECT_EQ(idea->state(), IdeaStates::ConnectionMovement);
}

// The hook for a line switched off under a riding idea (the player's remove mode, a reset): the next ride step
// ends the ride where the idea is, with no exit jump even when the idea would jump at a line's end.
TEST_F(Paths, ALineSwitchedOffUnderTheIdeaEndsTheRideAtOnce) {
  IdeaBehavior* idea = StillIdea({-2, kStand, 0});
  idea->ConnectionMoveJumpOnEnd = true;
  StandInLine* line = Line({-2, 2}, {2, 2}, {0, 2}, 1);
  line->Board(*idea);
  Frames(10);
  const Vector3 where = At(idea);
  const float progress = idea->movementProgress;
  line->on = false;
  Frames(1);
  EXPECT_EQ(idea->state(), IdeaStates::Walking);
  EXPECT_FLOAT_EQ(idea->movementProgress, progress) << "not advanced";
  EXPECT_EQ(line->asked, 0) << "no next line asked for";
  EXPECT_NEAR(At(idea).x, where.x + 4 * kStep, 0.02f) << "one walking step on, and it falls from there";
  Frames(1);
  EXPECT_NE(idea->state(), IdeaStates::Jump);
  EXPECT_LT(idea->rigidbody2d->velocity().y, 0.0f);
}

TEST_F(Paths, ARideEndsWhenItsLineGoesOrTheLineEndsItItself) {
  IdeaBehavior* idea = StillIdea({-2, kStand, 0});
  idea->ConnectionMoveJumpOnEnd = true;
  StandInLine* line = Line({-2, 1}, {2, 1}, {0, 1}, 1);
  line->Board(*idea);
  Frames(5);
  engine->Destroy(line->gameObject());
  Frames(2);
  EXPECT_EQ(idea->state(), IdeaStates::Walking) << "path object gone: no exit jump";

  StandInLine* down = Line({-2, kStand}, {-1, kStand}, {-1.5f, 1}, 1);
  down->endsRideItself = true;  // a start connection ridden down to the ground
  down->Board(*idea, 0.9f);
  Frames(10);
  EXPECT_EQ(down->asked, 1);
  EXPECT_EQ(idea->state(), IdeaStates::Walking) << "the line ended it: the idea walks on, no jump";
}

TEST_F(Paths, APausedRideHoldsItsPlaceAndItsSound) {
  IdeaBehavior* idea = StillIdea({-2, kStand, 0});
  StandInLine* line = Line({-2, 1}, {2, 1}, {0, 2}, 1);
  line->Board(*idea);
  Frames(5);
  const float progress = idea->movementProgress;
  ld()->SetGamePaused(true);
  Frames(30);
  EXPECT_FLOAT_EQ(idea->movementProgress, progress);
  ld()->SetGamePaused(false);
  Frames(1);
  EXPECT_NEAR(idea->movementProgress, progress + kStep, 1e-6f);
}

// A path sets the idea's position and leaves its body's own velocity alone: a steep ride down shows no fall and
// plays no fall sound, and the idea leaves the ride with the velocity it boarded with.
TEST_F(Paths, APathLeavesTheBodysOwnVelocityAlone) {
  IdeaBehavior* idea = PlaceIdea({-2, kStand, 0}, 0, 1);
  Play();
  Frames(20);
  const qr::Vector2 walking = idea->rigidbody2d->velocity();
  ASSERT_NEAR(walking.x, 0.8f, 0.02f);
  StandInLine* line = Line({-2, 4}, {0, kStand}, {-1, 2}, 2);  // 4 units down in 25 steps
  line->Board(*idea);
  Frames(12);
  EXPECT_FALSE(idea->IsFalling());
  EXPECT_FALSE(idea->animator->GetBool("isFalling"));
  EXPECT_EQ(SoundsOf(idea)->Count("bulb_fall"), 0);
  line->on = false;
  Frames(1);  // the ride ends in this step; the physics step then adds one step of gravity
  ASSERT_EQ(idea->state(), IdeaStates::Walking);
  EXPECT_NEAR(idea->rigidbody2d->velocity().x, walking.x, 0.01f);
  EXPECT_NEAR(idea->rigidbody2d->velocity().y, -9.81f * kStep, 0.01f);
}

// ---- paths and the picture -------------------------------------------------------------------------------------

class PathsAndThePicture : public Paths {
 protected:
  void SetUp() override {
    IdeaWorld::SetUp();
    LoadFixture("agent/fixtures/Picture.json");  // x from -4.44 to 4.44, y from -2.5 to 2.5
  }
};

// A ride or a pipe may run outside the picture; the idea dies only once it is off a path out there.
TEST_F(PathsAndThePicture, RidesAndPipesOutsideThePictureBringTheIdeaBack) {
  struct Case {
    const char* what;
    bool pipe;
  };
  for (const Case& c : {Case{"ride", false}, Case{"pipe", true}}) {
    SCOPED_TRACE(c.what);
    SetUp();
    IdeaBehavior* idea = StillIdea({3, kStand, 0});
    if (c.pipe) {
      quill::PipeBehavior* pipe = Pipe({{0, 0}, {4, 4}, {0, 0}});
      pipe->transform()->SetPosition({3, kStand, 0});
      pipe->SetNextLine(idea, 0);
      pipe->exitVector = {-1, 0, 0};
    } else {
      Line({3, kStand}, {2, kStand}, {9, 6}, 0.25f)->Board(*idea);
    }
    float furthest = 0;
    ASSERT_TRUE(RunUntil(
        [&] {
          furthest = std::max(furthest, At(idea).x);
          return idea->state() == IdeaStates::Walking;
        },
        400));
    EXPECT_GT(furthest, 5.0f) << "wholly out on the way";
    Frames(5);
    EXPECT_FALSE(idea->isDead());
    EXPECT_EQ(ld()->IdeasDied, 0);
  }
}

TEST_F(PathsAndThePicture, ARideThatEndsOutsideThePictureLeavesTheIdeaToDie) {
  IdeaBehavior* idea = StillIdea({3, kStand, 0});
  Line({3, kStand}, {7, 1}, {5, 2}, 2)->Board(*idea);
  ASSERT_TRUE(RunUntil([&] { return !idea->IsOnPath(); }, 200));
  Frames(2);
  EXPECT_EQ(ld()->IdeasDied, 1);
}

}  // namespace
