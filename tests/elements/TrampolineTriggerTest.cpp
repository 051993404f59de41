// The trampoline's jump trigger on the shipped Trampoline template: the two-stage jump (mini jump onto the bounce
// point, the bounce, the full jump to the landing point), its landings, the queue with its delay, ideas held back
// while the game is paused, and arcs that rise above the picture.
#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "agent/IdeaTestSupport.h"
#include "agent/PictureWorldRect.h"
#include "elements/TrampolineTriggerBehavior.h"
#include "placement/TrampolineBehavior.h"
#include "runtime/GameObject.h"
#include "runtime/Template.h"
#include "runtime/animation/Animator.h"
#include "runtime/physics/BoxCollider2D.h"
#include "runtime/physics/Collider2D.h"
#include "runtime/physics/Physics2D.h"
#include "runtime/physics/Rigidbody2D.h"

using quill::DequeueType;
using quill::IdeaBehavior;
using quill::IdeaStates;
using quill::TrampolineBehavior;
using quill::TrampolineTriggerBehavior;
using qr::Vector3;

namespace {

constexpr float kStand = 0.3f;   // body centre of an idea standing on a floor of the fixture (top at y 0)
constexpr float kTrampX = -0.5f;  // the cell just left of the gap
constexpr float kStep = 0.02f;

void ExpectNear(Vector3 a, Vector3 b, float tolerance = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
}

class Trampolines : public idea_test::IdeaWorld {
 protected:
  void SetUp() override {
    IdeaWorld::SetUp();
    LoadFixture("elements/fixtures/Trampolines.json");
  }
  // A trampoline from the shipped template standing in the cell centred on x, made live as a placement does.
  TrampolineTriggerBehavior* PlaceTrampoline(float x = kTrampX) {
    qr::GameObject* go = engine->Instantiate(qr::TemplateRef(&engine->assets(), "tools/Trampoline"),
                                             Vector3{x, 0.5f - 0.15f, 0}, qr::Quaternion::Identity());
    EXPECT_NE(go, nullptr);
    engine->Frame();
    auto* tool = go->GetComponent<TrampolineBehavior>();
    tool->sounds = go->AddComponent<idea_test::RecordingSounds>();
    tool->OnPlaced();
    qr::Physics2D::SyncTransforms(*engine);
    return go->GetComponent<TrampolineTriggerBehavior>();
  }
  static Vector3 At(const IdeaBehavior* i) { return i->transform()->position(); }
  static Vector3 Bounce(const TrampolineTriggerBehavior* t) { return t->MiniJumpEndPoint->transform()->position(); }
  static bool Approaching(const IdeaBehavior* i, const TrampolineTriggerBehavior* t) {
    return i->state() == IdeaStates::Jump && i->bezierObject.Get() == t->gameObject();
  }
  // Frames until `idea` is released onto the trampoline; the trigger's clock then, or -1.
  double RunUntilReleased(IdeaBehavior* idea, TrampolineTriggerBehavior* t, int limit) {
    return RunUntil([&] { return Approaching(idea, t); }, limit) ? t->clock() : -1.0;
  }
};

TEST_F(Trampolines, TheLandingPointsAreMirroredAboutTheTrampoline) {
  TrampolineTriggerBehavior* t = PlaceTrampoline();
  ASSERT_TRUE(t->JumpLeftEndPoint);
  EXPECT_EQ(t->JumpLeftEndPoint->transform()->parent(), t->JumpRightEndPoint->transform()->parent());
  const Vector3 r = t->JumpRightEndPoint->transform()->localPosition();
  const Vector3 l = t->JumpLeftEndPoint->transform()->localPosition();
  EXPECT_FLOAT_EQ(l.x, -r.x);
  EXPECT_FLOAT_EQ(l.y, r.y);
  ExpectNear(t->JumpRightEndPoint->transform()->position(), {kTrampX + 3, kStand, 0});
  ExpectNear(Bounce(t), {kTrampX, 0.85f, 0});
}

// A walking idea: a mini jump onto the mat with the trigger as its path object, the bounce (animation and sound),
// then the full jump with no path object to the landing point on the far side of the gap, and it walks on there.
TEST_F(Trampolines, AWalkingIdeaBouncesOverTheGapInTwoArcs) {
  TrampolineTriggerBehavior* t = PlaceTrampoline();
  auto* tool = t->GetComponent<TrampolineBehavior>();
  auto* sounds = t->GetComponent<idea_test::RecordingSounds>();
  IdeaBehavior* idea = PlaceIdea({-2.5f, kStand, 0}, 0, 1);
  Play();
  ASSERT_TRUE(RunUntil([&] { return idea->state() == IdeaStates::Jump; }, 200));
  EXPECT_TRUE(idea->approachesTrampoline());
  EXPECT_EQ(idea->bezierObject.Get(), t->gameObject());
  const Vector3 s = idea->startMovementPoint;
  EXPECT_NEAR(s.x, kTrampX - 0.4f - 0.22f, 0.03f) << "from where it touched the trigger";
  ExpectNear(idea->endMovementPoint, Bounce(t));
  const float length = (Bounce(t) - s).Magnitude();
  ExpectNear(idea->bezierMovementPoint, TrampolineTriggerBehavior::calcBezierPoint(s, Bounce(t), 2 * length));
  EXPECT_FALSE(idea->collider2d->enabled());

  int miniSteps = 0;
  while (Approaching(idea, t) && miniSteps < 100) {
    Frames(1);
    ++miniSteps;
  }
  EXPECT_GE(miniSteps, 51) << "50 steps to the bounce point and the one that ends the arc";
  EXPECT_LE(miniSteps, 52);
  ASSERT_EQ(idea->state(), IdeaStates::Jump) << "the full jump follows in the same step";
  EXPECT_FALSE(idea->bezierObject);
  ExpectNear(idea->startMovementPoint, Bounce(t));
  ExpectNear(idea->endMovementPoint, {kTrampX + 3, kStand, 0});
  const float full = (idea->endMovementPoint - Bounce(t)).Magnitude();
  ExpectNear(idea->bezierMovementPoint,
             TrampolineTriggerBehavior::calcBezierPoint(Bounce(t), idea->endMovementPoint, full));
  EXPECT_TRUE(tool->anim->GetTrigger("Bounce") || tool->anim->IsInState("bounce"));
  Frames(5);
  EXPECT_TRUE(tool->anim->IsInState("bounce"));
  EXPECT_EQ(sounds->Count("bulb_trampoline"), 1) << "called by the bounce clip";

  ASSERT_TRUE(RunUntil([&] { return idea->state() == IdeaStates::Walking; }, 100));
  Frames(30);
  EXPECT_FALSE(idea->isDead());
  EXPECT_GT(At(idea).x, 2.2f) << "over the gap";
  EXPECT_NEAR(At(idea).y, kStand, 0.05f) << "on the far floor";
  EXPECT_GT(idea->rigidbody2d->velocity().x, 0);
  EXPECT_TRUE(tool->anim->IsInState("idle"));
}

TEST_F(Trampolines, AnIdeaWalkingLeftIsThrownToTheLeft) {
  TrampolineTriggerBehavior* t = PlaceTrampoline(-1.5f);
  IdeaBehavior* idea = PlaceIdea({-0.3f, kStand, 0}, 0, -1);
  Play();
  ASSERT_TRUE(RunUntil([&] { return idea->state() == IdeaStates::Jump && !idea->bezierObject; }, 200));
  ExpectNear(idea->endMovementPoint, t->JumpLeftEndPoint->transform()->position());
  ExpectNear(idea->endMovementPoint, {-4.5f, kStand, 0});
}

// A landing in the first half of the full jump (a pole in the gap under the rising arc) is ignored; one after
// its midpoint (a block on the far floor, higher than the landing point) ends the jump there, before the arc's end.
TEST_F(Trampolines, TheFullJumpEndsOnALandingOnlyAfterItsMidpoint) {
  struct Case {
    const char* what;
    Vector3 at;
    qr::Vector2 size;
    float endX, endY;  // where the idea stands afterwards
    bool early;        // ended before the arc's end
  };
  const Case cases[] = {
      {"a pole in the gap from 0 to 2 high, passed while rising", {0.3f, 1}, {0.1f, 2}, 2.3f, kStand, false},
      {"a block 0.6 high on the far floor, met while falling", {2.5f, 0.3f}, {1, 0.6f}, 2.0f, 0.6f + kStand, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    qr::GameObject* obstacle = engine->CreateObject("Obstacle");
    obstacle->SetLayer(8);  // Ground
    obstacle->transform()->SetPosition(c.at);
    obstacle->AddComponent<qr::BoxCollider2D>()->SetSize(c.size);
    TrampolineTriggerBehavior* t = PlaceTrampoline();
    IdeaBehavior* idea = PlaceIdea({-2.5f, kStand, 0}, 0, 1);
    Play();
    ASSERT_TRUE(RunUntil([&] { return idea->state() == IdeaStates::Jump && !idea->bezierObject; }, 200));
    float last = 0;
    while (idea->state() == IdeaStates::Jump) {
      last = idea->movementProgress;
      Frames(1);
    }
    EXPECT_GT(last, 0.5f);
    if (c.early) EXPECT_LT(last, 0.97f) << "ended by the landing";
    else EXPECT_GT(last, 0.97f) << "ran to its end";
    Frames(10);
    EXPECT_FALSE(idea->isDead());
    EXPECT_GT(At(idea).x, c.endX);
    EXPECT_NEAR(At(idea).y, c.endY, 0.06f);
    (void)t;
  }
}

TEST_F(Trampolines, WithoutTheQueueIdeasEnteringTogetherFlyTogether) {
  TrampolineTriggerBehavior* t = PlaceTrampoline();
  Play();
  IdeaBehavior* a = PlaceIdea({kTrampX - 0.5f, kStand, 0}, 0, 1);
  IdeaBehavior* b = PlaceIdea({kTrampX + 0.5f, kStand, 0}, 1, -1);
  Frames(2);
  EXPECT_TRUE(Approaching(a, t));
  EXPECT_TRUE(Approaching(b, t));
  EXPECT_TRUE(t->ideaQueue.empty());
}

// Three ideas queue; with AfterDequeue and 1.5 s they are released 1.5 s apart (to within a fixed step), each
// standing still in its JumpQueue state until its turn.
TEST_F(Trampolines, AQueueReleasesOneIdeaPerDelay) {
  TrampolineTriggerBehavior* t = PlaceTrampoline();
  t->useQueue = true;
  t->dequeueDelay = 1.5f;
  std::vector<IdeaBehavior*> ideas;
  for (int i = 0; i < 3; ++i) ideas.push_back(PlaceIdea({-1.9f - 0.6f * static_cast<float>(i), kStand, 0}, i, 1));
  Play();
  std::vector<double> released(3, -1);
  std::vector<bool> queuedStill(3, false);
  for (int frame = 0; frame < 600 && released[2] < 0; ++frame) {
    for (int i = 0; i < 3; ++i) {
      if (released[i] < 0 && Approaching(ideas[i], t)) released[i] = t->clock();
      if (ideas[i]->state() == IdeaStates::JumpQueue) {
        queuedStill[i] = ideas[i]->rigidbody2d->velocity().SqrMagnitude() == 0 && !ideas[i]->collider2d->enabled();
      }
    }
    engine->Frame();
  }
  for (int i = 0; i < 3; ++i) ASSERT_GE(released[i], 0) << "idea " << i << " was released";
  EXPECT_NEAR(released[1] - released[0], 1.5, 1e-4) << "75 steps";
  EXPECT_NEAR(released[2] - released[1], 1.5, 1e-4);
  EXPECT_TRUE(queuedStill[1] && queuedStill[2]) << "waiting in the queue, still and without colliders";
  EXPECT_TRUE(t->ideaQueue.empty());
  for (IdeaBehavior* idea : ideas) EXPECT_FALSE(idea->isDead());
}

// AfterJump: the delay is counted from the step in which the released idea is first seen off its approach,
// however long that took.
TEST_F(Trampolines, AfterJumpCountsTheDelayFromTheEndOfTheApproach) {
  TrampolineTriggerBehavior* t = PlaceTrampoline();
  t->useQueue = true;
  t->dequeueDelay = 0.5f;
  t->dequeueType = DequeueType::AfterJump;
  IdeaBehavior* first = PlaceIdea({-1.9f, kStand, 0}, 0, 1);
  IdeaBehavior* second = PlaceIdea({-2.5f, kStand, 0}, 1, 1);
  Play();
  const double r1 = RunUntilReleased(first, t, 200);
  ASSERT_GE(r1, 0);
  ASSERT_TRUE(RunUntil([&] { return !first->approachesTrampoline(); }, 200));
  const double approachEnded = t->clock();
  const double r2 = RunUntilReleased(second, t, 200);
  ASSERT_GE(r2, 0);
  EXPECT_GT(r2 - r1, 1.4) << "the one-second mini jump, then the delay";
  // Counted from the step that first sees the approach over, the one after the arc's end.
  EXPECT_NEAR(r2 - approachEnded, 0.5 + kStep, 1e-4);
}

TEST_F(Trampolines, APauseHoldsTheDelayStill) {
  TrampolineTriggerBehavior* t = PlaceTrampoline();
  t->useQueue = true;
  t->dequeueDelay = 2;
  IdeaBehavior* first = PlaceIdea({-1.9f, kStand, 0}, 0, 1);
  IdeaBehavior* second = PlaceIdea({-2.5f, kStand, 0}, 1, 1);
  Play();
  const double r1 = RunUntilReleased(first, t, 200);
  ASSERT_GE(r1, 0);
  Frames(50);
  ld()->SetGamePaused(true);
  Frames(500);  // ten seconds of paused game time
  EXPECT_EQ(second->state(), IdeaStates::JumpQueue);
  ld()->SetGamePaused(false);
  int after = 0;
  while (!Approaching(second, t) && after < 200) {
    Frames(1);
    ++after;
  }
  EXPECT_NEAR(t->clock() - r1, 2.0, 1e-4);
  EXPECT_EQ(after, 50) << "the second left of the delay runs after the pause";
}

// Held back while paused: an idea that entered is thrown (or queued) in the first step after the pause; one that
// entered and left again never jumps. A paused idea sleeps and meets nothing, so an enter arrives while paused only
// when the pause began within the same step (an info screen opened by another trigger the idea met): the calls are
// made here as the physics delivers them.
TEST_F(Trampolines, IdeasThatEnterWhilePausedWaitForThePause) {
  struct Case {
    const char* what;
    bool queue;
    bool leaves;
    IdeaStates after;
  };
  const Case cases[] = {
      {"thrown after the pause", false, false, IdeaStates::Jump},
      {"queued after the pause (and released at once)", true, false, IdeaStates::Jump},
      {"left before the pause ended", false, true, IdeaStates::Walking},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    TrampolineTriggerBehavior* t = PlaceTrampoline();
    t->useQueue = c.queue;
    IdeaBehavior* idea = PlaceIdea({-3, kStand, 0}, 0, 1);
    Play();
    ld()->SetGamePaused(true);
    t->OnTriggerEnter2D(*idea->collider2d);
    t->OnTriggerEnter2D(*idea->collider2d);
    Frames(3);
    ASSERT_EQ(t->pauseQueue.size(), 1u) << "once";
    EXPECT_TRUE(t->ideaQueue.empty());
    EXPECT_EQ(idea->state(), IdeaStates::Walking);
    if (c.leaves) {
      t->OnTriggerExit2D(*idea->collider2d);
      EXPECT_TRUE(t->pauseQueue.empty());
    }
    ld()->SetGamePaused(false);
    Frames(1);
    EXPECT_EQ(idea->state(), c.after);
    EXPECT_TRUE(t->pauseQueue.empty());
    if (c.after == IdeaStates::Jump) {
      EXPECT_TRUE(Approaching(idea, t));
    }
  }
}

TEST_F(Trampolines, LeavingWhileTheGameRunsChangesNothing) {
  TrampolineTriggerBehavior* t = PlaceTrampoline();
  t->useQueue = true;
  t->dequeueDelay = 5;
  IdeaBehavior* a = PlaceIdea({-3, kStand, 0}, 0, 1);
  IdeaBehavior* b = PlaceIdea({-3.6f, kStand, 0}, 1, 1);
  Play();
  t->OnTriggerEnter2D(*a->collider2d);
  t->OnTriggerEnter2D(*b->collider2d);
  Frames(1);
  t->OnTriggerExit2D(*b->collider2d);
  EXPECT_EQ(t->ideaQueue.size(), 1u);
  EXPECT_EQ(b->state(), IdeaStates::JumpQueue);
}

// An idea is queued once however often it enters; a queued idea destroyed before its turn is skipped, and the
// next one follows a fixed step later.
TEST_F(Trampolines, TheQueueHoldsEachIdeaOnceAndSkipsDestroyedOnes) {
  TrampolineTriggerBehavior* t = PlaceTrampoline();
  t->useQueue = true;
  t->dequeueDelay = 1;
  Play();
  IdeaBehavior* a = PlaceIdea({-3, kStand, 0}, 0, 1);
  IdeaBehavior* b = PlaceIdea({-3.6f, kStand, 0}, 1, 1);
  IdeaBehavior* c = PlaceIdea({-4.2f, kStand, 0}, 2, 1);
  Frames(1);
  for (IdeaBehavior* i : {a, b, b, c, b}) t->OnTriggerEnter2D(*i->collider2d);
  EXPECT_EQ(t->ideaQueue.size(), 3u);
  const double ra = RunUntilReleased(a, t, 5);
  ASSERT_GE(ra, 0);
  engine->Destroy(b->gameObject());
  const double rc = RunUntilReleased(c, t, 200);
  ASSERT_GE(rc, 0);
  EXPECT_NEAR(rc - ra, 1 + kStep, 1e-4) << "the destroyed idea's turn passes in one step";
}

// Removing a trampoline lets the ideas waiting in its queue walk on; the one already released finishes its arc.
TEST_F(Trampolines, ARemovedTrampolineLetsItsQueueWalkOn) {
  TrampolineTriggerBehavior* t = PlaceTrampoline();
  t->useQueue = true;
  t->dequeueDelay = 5;
  IdeaBehavior* first = PlaceIdea({-1.9f, kStand, 0}, 0, 1);
  IdeaBehavior* second = PlaceIdea({-2.5f, kStand, 0}, 1, 1);
  Play();
  ASSERT_GE(RunUntilReleased(first, t, 200), 0);
  ASSERT_TRUE(RunUntil([&] { return second->state() == IdeaStates::JumpQueue; }, 200));
  t->GetComponent<TrampolineBehavior>()->OnRemove();
  engine->Destroy(t->gameObject());
  EXPECT_EQ(second->state(), IdeaStates::Walking);
  EXPECT_TRUE(second->collider2d->enabled());
  EXPECT_FLOAT_EQ(second->rigidbody2d->gravityScale(), 1);
  ASSERT_TRUE(RunUntil([&] { return first->state() == IdeaStates::Walking; }, 200)) << "the arc ends by itself";
  Frames(20);
  EXPECT_GT(second->transform()->position().x, -1.5f) << "walking on";
}

TEST_F(Trampolines, OnlyAnArcEndingOnTheBouncePointIsThrownOn) {
  TrampolineTriggerBehavior* t = PlaceTrampoline();
  IdeaBehavior* idea = PlaceIdea({-3, kStand, 0}, 0, 1);
  Play();
  const Vector3 bounce = Bounce(t);
  EXPECT_FALSE(t->SetNextJump(idea, bounce + Vector3(0.001f, 0, 0)));
  EXPECT_EQ(idea->state(), IdeaStates::Walking) << "nothing started";
  EXPECT_FALSE(t->SetNextJump(nullptr, bounce));
  EXPECT_TRUE(t->SetNextJump(idea, bounce + Vector3(0, 5e-6f, 0))) << "within the runtime's vector equality";
  idea->StopJump();
  idea->movementDirection = 0;
  EXPECT_TRUE(t->SetNextJump(idea, bounce));
  ExpectNear(idea->endMovementPoint, t->JumpLeftEndPoint->transform()->position());  // direction 0 goes left
  EXPECT_FALSE(idea->bezierObject);
}

// The full jump may rise above the picture's top: an idea on a path is never out of the picture.
TEST_F(Trampolines, AnArcAboveThePictureComesBackInPlay) {
  engine->Find("Main Camera")->transform()->SetPosition({0, -1, -10});  // the picture's top at y 1.5
  TrampolineTriggerBehavior* t = PlaceTrampoline();
  IdeaBehavior* idea = PlaceIdea({-2.5f, kStand, 0}, 0, 1);
  Play();
  const float top = quill::PictureWorldRect(*engine)->y + quill::PictureWorldRect(*engine)->height;
  ASSERT_FLOAT_EQ(top, 1.5f);
  float highest = 0;
  ASSERT_TRUE(RunUntil(
      [&] {
        highest = std::max(highest, At(idea).y);
        return idea->state() == IdeaStates::Walking && At(idea).x > 2;
      },
      400));
  EXPECT_GT(highest, top + 0.4f) << "wholly above the top";
  Frames(20);
  EXPECT_FALSE(idea->isDead());
  EXPECT_EQ(ld()->IdeasDied, 0);
  (void)t;
}

}  // namespace
