// Pipes: the path of straight segments, the hand-over into nextPipe, the exit (the turbo pipe's jump along its exit
// vector), hidden pipes, the starter at the mouth, and ideas walking through the shipped Pipe and PipeTurbo.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "agent/IdeaTestSupport.h"
#include "elements/PipeBehavior.h"
#include "elements/PipeBehaviorStarter.h"
#include "elements/TrampolineTriggerBehavior.h"
#include "runtime/GameObject.h"
#include "runtime/Template.h"
#include "runtime/animation/Animator.h"
#include "runtime/physics/BoxCollider2D.h"
#include "runtime/physics/Collider2D.h"
#include "runtime/physics/Rigidbody2D.h"
#include "runtime/render/LineRenderer.h"
#include "runtime/render/SpriteRenderer.h"

using quill::IdeaBehavior;
using quill::IdeaStates;
using quill::PipeBehavior;
using quill::TrampolineTriggerBehavior;
using qr::Vector3;

namespace {

constexpr float kStand = 0.3f;  // body centre of an idea standing on the corridor floor (top at y 0)

void ExpectNear(Vector3 a, Vector3 b, float tolerance = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
}

class Pipes : public idea_test::IdeaWorld {
 protected:
  void SetUp() override {
    IdeaWorld::SetUp();
    LoadFixture("agent/fixtures/Corridor.json");
  }
  // A pipe at `at` whose path holds `points` (offsets from the pipe's object).
  PipeBehavior* MakePipe(Vector3 at, std::vector<Vector3> points, bool turbo = false) {
    qr::GameObject* go = engine->CreateObject("Pipe");
    go->transform()->SetPosition(at);
    go->AddComponent<qr::LineRenderer>()->SetPositions(std::move(points));
    auto* pipe = go->AddComponent<PipeBehavior>();
    pipe->IsTurboPipe = turbo;
    return pipe;
  }
  IdeaBehavior* RunningIdea(Vector3 at = {-4, kStand, 0}, float direction = 1) {
    IdeaBehavior* idea = PlaceIdea(at, 0, direction);
    Play();
    Frames(5);
    return idea;
  }
  // Steps until the idea's segment (path object and index) changes or it leaves the pipe; how many.
  int StepsOfSegment(IdeaBehavior* idea) {
    const qr::GameObject* owner = idea->bezierObject.Get();
    const int index = idea->movementIndex;
    int n = 0;
    while (idea->state() == IdeaStates::PipeMovement && idea->bezierObject.Get() == owner &&
           idea->movementIndex == index && n < 500) {
      Frames(1);
      ++n;
    }
    return n;
  }
  qr::GameObject* Ground(Vector3 at, qr::Vector2 size) {
    qr::GameObject* go = engine->CreateObject("Ledge");
    go->SetLayer(8);  // Ground
    go->transform()->SetPosition(at);
    go->AddComponent<qr::BoxCollider2D>()->SetSize(size);
    return go;
  }
  qr::GameObject* Shipped(const std::string& name, Vector3 at) {
    qr::GameObject* go =
        engine->Instantiate(qr::TemplateRef(&engine->assets(), name), at, qr::Quaternion::Identity());
    EXPECT_NE(go, nullptr) << name;
    return go;
  }
  static Vector3 At(const IdeaBehavior* i) { return i->transform()->position(); }
};

TEST_F(Pipes, AThreePointPathIsTwoSegmentsOfAboutFiftyStepsThenTheExitJump) {
  PipeBehavior* pipe = MakePipe({-2, kStand, 0}, {{0, 0}, {1, 2}, {4, 2}});
  IdeaBehavior* idea = RunningIdea();
  ASSERT_TRUE(pipe->SetNextLine(idea, 0));
  EXPECT_EQ(idea->state(), IdeaStates::PipeMovement);
  EXPECT_EQ(idea->movementIndex, 1);
  EXPECT_EQ(idea->bezierObject.Get(), pipe->gameObject());
  ExpectNear(idea->startMovementPoint, {-2, kStand, 0});
  ExpectNear(idea->endMovementPoint, {-1, kStand + 2, 0});
  EXPECT_NEAR(idea->bezierScaleX, 2 * std::sqrt(5.0f), 1e-5f) << "twice the segment's length, unused";
  EXPECT_FALSE(idea->isTurboPipe);
  EXPECT_FALSE(idea->animator->GetBool("isTurboOut"));

  const int first = StepsOfSegment(idea);
  EXPECT_GE(first, 51);
  EXPECT_LE(first, 52) << "50 steps at 1 a second, whatever the length, and the step that asks the pipe";
  EXPECT_EQ(idea->movementIndex, 2);
  ExpectNear(idea->startMovementPoint, {-1, kStand + 2, 0});
  ExpectNear(idea->endMovementPoint, {2, kStand + 2, 0});
  const int second = StepsOfSegment(idea);
  EXPECT_NEAR(second, first, 1) << "three units take as long as the first segment";

  // The end: no next pipe. An ordinary pipe with PipeMoveNormalJumpOnEnd jumps out along its exit vector (1, 0).
  ASSERT_EQ(idea->state(), IdeaStates::Jump);
  EXPECT_EQ(idea->movementIndex, 0);
  EXPECT_FLOAT_EQ(idea->bezierScaleX, 1);
  const Vector3 p = idea->startMovementPoint;
  ExpectNear(p, {2, kStand + 2, 0}, 0.02f);
  ExpectNear(idea->endMovementPoint, p + Vector3(1, 0, 0));
  ExpectNear(idea->bezierMovementPoint, TrampolineTriggerBehavior::calcBezierPoint(p, p + Vector3(1, 0, 0), 1));
  EXPECT_FLOAT_EQ(idea->CurrentJumpSpeed, idea->PipeMovementSpeed);
  EXPECT_FALSE(idea->bezierObject);
}

// After the last point the idea goes into the next pipe, point 0 to 1, the next pipe its path object and 1 its
// index; the first segment there runs with the turbo setting of the pipe that handed it on, later ones with the
// next pipe's own.
TEST_F(Pipes, TheNextPipeTakesOverFromItsFirstSegment) {
  PipeBehavior* a = MakePipe({-3, kStand, 0}, {{0, 0}, {1, 0}}, true);
  PipeBehavior* b = MakePipe({0, 1, 0}, {{0, 0}, {0, 2}, {2, 2}}, false);
  a->nextPipe = b;
  IdeaBehavior* idea = RunningIdea();
  ASSERT_TRUE(a->SetNextLine(idea, 0));
  EXPECT_TRUE(idea->isTurboPipe);
  EXPECT_TRUE(idea->animator->GetBool("isTurboOut"));
  Frames(1);
  EXPECT_NEAR(idea->movementProgress, 0.04f, 1e-6f) << "the turbo rate, 2 a second";
  StepsOfSegment(idea);
  ASSERT_EQ(idea->bezierObject.Get(), b->gameObject());
  EXPECT_EQ(idea->movementIndex, 1);
  ExpectNear(idea->startMovementPoint, {0, 1, 0});
  ExpectNear(idea->endMovementPoint, {0, 3, 0});
  EXPECT_TRUE(idea->isTurboPipe) << "handed on by the turbo pipe";
  StepsOfSegment(idea);
  EXPECT_EQ(idea->movementIndex, 2);
  EXPECT_FALSE(idea->isTurboPipe) << "the next pipe's own";
  StepsOfSegment(idea);
  ASSERT_EQ(idea->state(), IdeaStates::Jump) << "out of the second pipe";
  EXPECT_FLOAT_EQ(idea->CurrentJumpSpeed, idea->PipeMovementSpeed);
}

TEST_F(Pipes, LeavingAPipeJumpsOutAsItsKindAndTheIdeaSay) {
  struct Case {
    const char* what;
    bool turbo, normalJumpOnEnd;
    bool jumps;
    float speed;  // of the exit jump
  };
  const Case cases[] = {
      {"a turbo pipe always throws at the turbo rate", true, false, true, 2},
      {"an ordinary pipe throws when the idea says so", false, true, true, 1},
      {"otherwise the idea hops once and walks on", false, false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    PipeBehavior* pipe = MakePipe({-3, kStand, 0}, {{0, 0}, {1, 1}}, c.turbo);
    pipe->exitVector = {2.5f, 0.5f, 0};
    IdeaBehavior* idea = RunningIdea();
    idea->PipeMoveNormalJumpOnEnd = c.normalJumpOnEnd;
    pipe->SetNextLine(idea, 0);
    StepsOfSegment(idea);
    if (c.jumps) {
      ASSERT_EQ(idea->state(), IdeaStates::Jump);
      const Vector3 p = idea->startMovementPoint;
      ExpectNear(idea->endMovementPoint, p + pipe->exitVector);
      ExpectNear(idea->bezierMovementPoint, TrampolineTriggerBehavior::calcBezierPoint(p, p + pipe->exitVector, 1));
      EXPECT_FLOAT_EQ(idea->CurrentJumpSpeed, c.speed);
      Frames(1);
      EXPECT_NEAR(idea->movementProgress, c.speed * 0.02f, 1e-6f);
    } else {
      EXPECT_EQ(idea->state(), IdeaStates::LedgeJump);
      Frames(1);
      EXPECT_EQ(idea->state(), IdeaStates::Walking) << "the hop lasts one step";
    }
  }
}

// A hidden pipe takes no ideas from its starter; a hidden next pipe ends the path of the pipe before it; a pipe
// that is no longer on under a travelling idea ends its trip without the exit jump.
TEST_F(Pipes, HiddenPipesTakeNoIdeasAndEndThePathsBeforeThem) {
  IdeaBehavior* idea = RunningIdea({-4, kStand, 0});
  PipeBehavior* hidden = MakePipe({-4, kStand, 0}, {{0, 0}, {1, 0}});
  hidden->IsHidden = true;
  auto* starter = hidden->gameObject()->AddComponent<quill::PipeBehaviorStarter>();
  Frames(1);
  starter->OnTriggerStay2D(*idea->collider2d);
  EXPECT_NE(idea->state(), IdeaStates::PipeMovement);

  PipeBehavior* a = MakePipe({-4, kStand, 0}, {{0, 0}, {1, 0}});
  a->nextPipe = hidden;
  EXPECT_FALSE(a->SetNextLine(idea, 1)) << "the last point, and the next pipe hidden";
  a->SetNextLine(idea, 0);
  StepsOfSegment(idea);
  EXPECT_EQ(idea->state(), IdeaStates::Jump) << "left the first pipe, with its exit jump";
  EXPECT_FALSE(idea->bezierObject);

  idea->StopJump();
  a->SetNextLine(idea, 0);
  Frames(10);
  a->IsHidden = true;
  Frames(1);
  EXPECT_EQ(idea->state(), IdeaStates::LedgeJump) << "ended at once, no exit jump";
}

TEST_F(Pipes, ThePathFollowsThePipesPositionButNotItsTurnOrScale) {
  PipeBehavior* pipe = MakePipe({10, 5, 0}, {{0, 0}, {2, 0}});
  pipe->transform()->SetRotation(qr::Quaternion::FromZDegrees(90));
  pipe->transform()->SetLocalScale({3, 3, 1});
  IdeaBehavior* idea = RunningIdea();
  ASSERT_TRUE(pipe->SetNextLine(idea, 0));
  ExpectNear(idea->startMovementPoint, {10, 5, 0});
  ExpectNear(idea->endMovementPoint, {12, 5, 0});
}

TEST_F(Pipes, AStarterNeverRestartsAnIdeaAlreadyInAPipe) {
  PipeBehavior* first = MakePipe({-4, kStand, 0}, {{0, 0}, {0, 1}, {0, 2}});
  PipeBehavior* other = MakePipe({2, kStand, 0}, {{0, 0}, {1, 0}});
  auto* starter = other->gameObject()->AddComponent<quill::PipeBehaviorStarter>();
  IdeaBehavior* idea = RunningIdea();
  first->SetNextLine(idea, 0);
  Frames(60);
  ASSERT_EQ(idea->movementIndex, 2);
  starter->OnTriggerStay2D(*idea->collider2d);
  EXPECT_EQ(idea->bezierObject.Get(), first->gameObject());
  EXPECT_EQ(idea->movementIndex, 2);
  EXPECT_EQ(starter->pipeBehavior.Get(), other) << "its own pipe, taken when it started";
}

TEST_F(Pipes, SetNextLineRefusesWhatItCannotDo) {
  IdeaBehavior* idea = RunningIdea();
  PipeBehavior* empty = MakePipe({0, 0, 0}, {});
  PipeBehavior* two = MakePipe({0, 0, 0}, {{0, 0}, {1, 0}});
  EXPECT_FALSE(empty->SetNextLine(idea, 0)) << "no points";
  EXPECT_FALSE(two->SetNextLine(nullptr, 0)) << "no idea";
  EXPECT_FALSE(two->SetNextLine(idea, 5)) << "an index off the path";
  EXPECT_FALSE(two->SetNextLine(idea, 1)) << "the last point, and no next pipe";
  two->nextPipe = empty;
  EXPECT_FALSE(two->SetNextLine(idea, 1)) << "a next pipe without points";
  EXPECT_EQ(idea->state(), IdeaStates::Walking);

  // A path of a single point hands the idea straight on to the next pipe.
  PipeBehavior* single = MakePipe({-1, 0, 0}, {{0, 0}});
  PipeBehavior* next = MakePipe({3, 1, 0}, {{0, 0}, {1, 1}});
  single->nextPipe = next;
  ASSERT_TRUE(single->SetNextLine(idea, 0));
  EXPECT_EQ(idea->bezierObject.Get(), next->gameObject());
  ExpectNear(idea->startMovementPoint, {3, 1, 0});
  ExpectNear(idea->endMovementPoint, {4, 2, 0});
}

TEST_F(Pipes, AHiddenPipeShowsItsHiddenLookAndIsRevealedOnceWithItsSound) {
  const qr::TemplateRef tmpl(&engine->assets(), "elements/PipeTurbo");
  qr::GameObject* go = engine->Instantiate(tmpl, Vector3{0, 0, 0}, qr::Quaternion::Identity());
  auto* pipe = go->GetComponent<PipeBehavior>();
  pipe->IsHidden = true;
  Frames(1);
  auto* look = pipe->spriteRenderer.Get();
  ASSERT_NE(look, nullptr);
  EXPECT_EQ(look->sprite, pipe->HiddenSprite);
  EXPECT_FALSE(pipe->FanModules->activeSelf());
  EXPECT_FALSE(pipe->lineRenderer->enabled()) << "the path is never drawn in play";
  EXPECT_FALSE(pipe->IsActivated());
  look->color.a = 0.3f;
  pipe->Activate();
  EXPECT_TRUE(pipe->IsActivated());
  EXPECT_EQ(look->sprite, pipe->NormalSprite);
  EXPECT_FLOAT_EQ(look->color.a, 1);
  EXPECT_TRUE(pipe->FanModules->activeSelf());
}

TEST_F(Pipes, RevealingPlaysTheAppearingSoundOnceAndOnlyForAHiddenPipe) {
  PipeBehavior* pipe = MakePipe({0, 0, 0}, {{0, 0}, {1, 0}});
  auto* sounds = pipe->gameObject()->AddComponent<idea_test::RecordingSounds>();
  pipe->Activate();
  EXPECT_EQ(sounds->Count("event_levelobject_appears"), 0) << "a visible pipe stays silent";
  pipe->IsHidden = true;
  pipe->Activate();
  pipe->Activate();
  EXPECT_EQ(sounds->Count("event_levelobject_appears"), 1);
}

TEST_F(Pipes, WithoutTheHiddenSpriteAHiddenPipeIsNotDrawn) {
  qr::GameObject* go = engine->Instantiate(qr::TemplateRef(&engine->assets(), "elements/Pipe"), Vector3{0, 0, 0},
                                           qr::Quaternion::Identity());
  auto* pipe = go->GetComponent<PipeBehavior>();
  pipe->IsHidden = true;
  pipe->UseHiddenSprite = false;
  Frames(1);
  EXPECT_FALSE(pipe->spriteRenderer->enabled());
  pipe->Activate();
  EXPECT_TRUE(pipe->spriteRenderer->enabled());
}

// The shipped pipe over a wall: in at the left mouth, hidden inside, out of the right mouth with a hop, and seen
// again at full colour.
TEST_F(Pipes, AnIdeaWalksThroughTheShippedPipeOverAWall) {
  Shipped("elements/Pipe", {0, 0, 0});
  Ground({0, 0.75f, 0}, {0.5f, 1.5f});  // the wall under the arch
  IdeaBehavior* idea = RunningIdea({-3.5f, kStand, 0});
  ASSERT_TRUE(RunUntil([&] { return idea->state() == IdeaStates::PipeMovement; }, 200));
  EXPECT_LT(At(idea).x, -1.9f) << "taken in at the mouth";
  Frames(5);
  EXPECT_TRUE(idea->animator->IsInState("pipe"));
  EXPECT_FLOAT_EQ(idea->GetComponent<qr::SpriteRenderer>()->color.a, 0) << "hidden inside";
  ASSERT_TRUE(RunUntil([&] { return idea->state() == IdeaStates::Walking; }, 400));
  EXPECT_NEAR(At(idea).x, 3.1f, 0.1f) << "hopped 1 unit out of the right mouth";
  Frames(30);
  EXPECT_NEAR(At(idea).y, kStand, 0.05f);
  EXPECT_GT(At(idea).x, 3.2f) << "walking on";
  EXPECT_FLOAT_EQ(idea->GetComponent<qr::SpriteRenderer>()->color.a, 1) << "seen again";
}

// The shipped turbo pipe: along the floor and up in a second, then thrown out of its top onto a ledge 3 up.
TEST_F(Pipes, TheShippedTurboPipeThrowsAnIdeaOntoALedge) {
  Shipped("elements/PipeTurbo", {-2, 0, 0});
  Ground({1.4f, 2.75f, 0}, {3.2f, 0.5f});  // top at 3, from 1.8 right of the pipe
  IdeaBehavior* idea = RunningIdea({-4.5f, kStand, 0});
  ASSERT_TRUE(RunUntil([&] { return idea->state() == IdeaStates::PipeMovement; }, 200));
  int steps = 0;
  while (idea->state() == IdeaStates::PipeMovement && steps < 200) {
    Frames(1);
    ++steps;
  }
  EXPECT_NEAR(steps, 52, 2) << "two segments at the turbo rate";
  ASSERT_EQ(idea->state(), IdeaStates::Jump);
  EXPECT_FLOAT_EQ(idea->CurrentJumpSpeed, 2);
  ASSERT_TRUE(RunUntil([&] { return idea->state() == IdeaStates::Walking; }, 100));
  Frames(10);
  EXPECT_NEAR(At(idea).y, 3 + kStand, 0.05f) << "standing on the ledge";
  EXPECT_GT(At(idea).x, 0.5f);
  EXPECT_FALSE(idea->isDead());
}

}  // namespace
