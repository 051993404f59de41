// The walking idea on the shipped template: its state changes, walking, riding off other ideas, hops, the pause
// freeze, and the level's books when it finishes or dies.
#include <cmath>
#include <functional>

#include <gtest/gtest.h>

#include "runtime/physics/Physics2D.h"

#include "agent/CharacterController2D.h"
#include "agent/IdeaTestSupport.h"
#include "support/TestSupport.h"
#include "runtime/GameObject.h"
#include "runtime/Log.h"
#include "runtime/animation/Animator.h"
#include "runtime/audio/AudioSource.h"
#include "runtime/canvas/Text.h"
#include "runtime/physics/Collider2D.h"
#include "runtime/physics/Rigidbody2D.h"

using quill::IdeaBehavior;
using quill::IdeaStates;

namespace {

constexpr float kStand = 0.3f;  // body centre of an idea standing on the corridor floor

// Each test gets its own freshly loaded corridor. The static helpers hand back raw pointers or
// read through the idea, so they are usable only while that idea's object exists, which matters in
// the loops that destroy ideas between cases.
class IdeaAgent : public idea_test::IdeaWorld {
 protected:
  // The base set-up comes first because the scene is loaded into the engine it makes. A test that
  // wants no corridor calls the base version by name.
  void SetUp() override {
    IdeaWorld::SetUp();
    LoadFixture("agent/fixtures/Corridor.json");
  }
  static qr::Rigidbody2D* Body(IdeaBehavior* i) { return i->rigidbody2d.Get(); }
  static qr::Animator* Anim(IdeaBehavior* i) { return i->animator.Get(); }
  static float X(IdeaBehavior* i) { return i->transform()->position().x; }
  static float Y(IdeaBehavior* i) { return i->transform()->position().y; }
};

TEST_F(IdeaAgent, StartTakesItsPartsAndNamesItself) {
  // Counted when each starts: ideas released one by one number up; two starting together both count two.
  IdeaBehavior* a = PlaceIdea({0, kStand, 0}, 0);
  Play();
  // Both are placed before another frame runs, so three ideas exist by the time either starts, and
  // each takes the number 3 where one-by-one release would give 2 and 3.
  IdeaBehavior* b = PlaceIdea({2, kStand, 0}, 1);
  IdeaBehavior* c = PlaceIdea({-2, kStand, 0}, 2);
  Frames(1);
  EXPECT_EQ(a->gameObject()->name(), "Idea (1)");
  EXPECT_EQ(b->gameObject()->name(), "Idea (3)");
  EXPECT_EQ(c->gameObject()->name(), "Idea (3)");
  EXPECT_TRUE(a->characterController && a->rigidbody2d && a->collider2d && a->animator);
  EXPECT_TRUE(a->audioSource) << "the sound emitter's source";
  // The source sits on a different object from the idea, so looking for an AudioSource on the
  // idea's own object is not the way to reach it.
  EXPECT_NE(a->audioSource->gameObject(), a->gameObject());
  EXPECT_EQ(a->ld.Get(), ld());
  EXPECT_EQ(a->state(), IdeaStates::Walking);
}

// Each operation that other elements call, and what its state's entry action leaves behind.
TEST_F(IdeaAgent, OperationsEnterTheirStatesWithTheirEntryActions) {
  // One operation applied to a freshly started walking idea, with the values expected straight
  // after the call. No frame runs in between, so the entry action has to finish inside the
  // operation itself.
  struct Case {
    const char* what;
    std::function<void(IdeaBehavior&)> op;
    IdeaStates state;
    // The body's gravity scale, not a force: 0 lets the state move the idea itself, 1 leaves it to
    // normal falling.
    float gravity;
    // Checked against both the body collider and the blocker, which these states switch together.
    // Death is different: it leaves the blocker on.
    bool collidersOn;
    const char* animatorBool;  // set true by the entry, or null
  };
  const Case cases[] = {
      {"climb", [](IdeaBehavior& i) { i.StartClimb(); }, IdeaStates::Climbing, 0, true, "isLadder"},
      {"queue", [](IdeaBehavior& i) { i.StartJumpQueue(); }, IdeaStates::JumpQueue, 0, false, nullptr},
      {"jump", [](IdeaBehavior& i) { i.StartJump({0, 0.3f}, {2, 0.3f}, {1, 2}, nullptr); }, IdeaStates::Jump, 0, false,
       "isJumping"},
      {"pipe", [](IdeaBehavior& i) { i.StartPipeMovement({0, 0.3f}, {0, 2}, nullptr, 0, 1, false); },
       IdeaStates::PipeMovement, 0, false, "isPipeMovement"},
      {"finish", [](IdeaBehavior& i) { i.OnEnterFinish(40); }, IdeaStates::Finish, 0, false, "isGoal"},
      {"small hop", [](IdeaBehavior& i) { i.StartJumpSmall(); }, IdeaStates::LedgeJump, 1, true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    IdeaBehavior* idea = PlaceIdea({0, kStand, 0});
    Frames(1);
    // Capturing starts after the first frame, so the log holds just what the operation writes and
    // not the lines from starting up.
    qr::LogCapture log;
    c.op(*idea);
    EXPECT_EQ(idea->state(), c.state);
    EXPECT_EQ(idea->PreviousIdeaState, IdeaStates::Walking);
    EXPECT_EQ(idea->CurrentIdeaState, c.state);
    EXPECT_TRUE(log.Contains(qr::LogLevel::Info, std::string("Switch from Walking to ") + quill::IdeaStateName(c.state)));
    EXPECT_FLOAT_EQ(Body(idea)->gravityScale(), c.gravity);
    EXPECT_EQ(idea->collider2d->enabled(), c.collidersOn);
    EXPECT_EQ(idea->BlockingCollider->enabled(), c.collidersOn);
    if (c.animatorBool) {
      EXPECT_TRUE(Anim(idea)->GetBool(c.animatorBool));
    }
    // Every case needs a new idea, since the checks expect Walking as the previous state. The
    // extra frame lets the destruction take effect before the next idea is placed on the same
    // spot.
    engine->Destroy(idea->gameObject());
    Frames(1);
  }
}

TEST_F(IdeaAgent, SettingTheSameStateAgainDoesNothing) {
  IdeaBehavior* idea = PlaceIdea({0, kStand, 0});
  Frames(1);
  idea->StartClimb();
  Body(idea)->SetGravityScale(0.5f);  // an entry action run again would put 0 back
  // Opened after the first StartClimb, whose own switch line would otherwise be counted.
  qr::LogCapture log;
  idea->StartClimb();
  EXPECT_EQ(log.Lines().size(), 0u);
  EXPECT_FLOAT_EQ(Body(idea)->gravityScale(), 0.5f);
  // Had the repeated call been recorded as a change, the previous state would now read Climbing.
  EXPECT_EQ(idea->PreviousIdeaState, IdeaStates::Walking);
}

TEST_F(IdeaAgent, LeavingAStateRunsItsExitAction) {
  IdeaBehavior* idea = PlaceIdea({0, kStand, 0});
  Play();
  idea->StartJump({0, kStand}, {1, kStand}, {0.5f, 1}, nullptr);
  // Shows that entering the jump subscribed exactly once. Without this, the count of 0 after
  // StopJump would also pass if nothing had ever been subscribed.
  ASSERT_EQ(idea->characterController->OnLandEvent.ListenerCount(), 1);
  idea->StopJump();
  EXPECT_EQ(idea->state(), IdeaStates::Walking);
  EXPECT_EQ(idea->characterController->OnLandEvent.ListenerCount(), 0) << "landing handler unsubscribed";
  EXPECT_FALSE(Anim(idea)->GetBool("isJumping"));
  EXPECT_TRUE(idea->collider2d->enabled());
  EXPECT_FLOAT_EQ(Body(idea)->gravityScale(), 1);
}

TEST_F(IdeaAgent, WalksAtItsPaceAndTurnsAtAWall) {
  IdeaBehavior* idea = PlaceIdea({4.5f, kStand, 0}, 0);
  Play();
  // At 0.8 units per second, 20 frames of 0.02 s cover at most 0.32 units, so the idea is near x =
  // 4.82 and still well short of its turning point at 5.67 when its speed is read.
  Frames(20);
  EXPECT_NEAR(Body(idea)->velocity().x, 0.8f, 0.02f) << "4 x 10 x 0.02 units per second";
  EXPECT_NEAR(Y(idea), kStand, 0.05f) << "stays on the floor";
  // The right wall's face is at x = 6; the probe reaches 0.33 ahead of the centre.
  ASSERT_TRUE(RunUntil([&] { return idea->MovementDirection() < 0; }, 200));
  EXPECT_NEAR(X(idea), 6 - 0.33f, 0.05f);
  Frames(20);
  EXPECT_NEAR(Body(idea)->velocity().x, -0.8f, 0.02f);
  EXPECT_LT(X(idea), 5.7f);
}

// Two ideas released apart pass through each other's bodies (the spawner has them ignore each other) but not their
// blockers: walking into each other head-on, each sees the other's blocker ahead and turns, as at a wall, instead
// of pushing for good (a level with two such ideas would never end).
TEST_F(IdeaAgent, IdeasMeetingHeadOnTurnBackInsteadOfPushingForGood) {
  IdeaBehavior* left = PlaceIdea({-1, kStand, 0}, 0, 1);
  IdeaBehavior* right = PlaceIdea({1, kStand, 0}, 1, -1);
  // Only the two body colliders are paired off. The blockers stay out of the call, because they
  // are what each idea must sense in order to turn.
  qr::Physics2D::IgnoreCollision(left->collider2d.Get(), right->collider2d.Get(), true);
  Play();
  ASSERT_TRUE(RunUntil([&] { return left->MovementDirection() < 0 && right->MovementDirection() > 0; }, 200))
      << "both turned";
  const float gap = X(right) - X(left);
  EXPECT_GT(gap, 0.3f) << "they turned before passing into each other";
  // Walking apart at 0.8 each, the ideas gain up to 1.6 units in these 50 frames (one second). The
  // check below asks for 1.0, which leaves room for the time they take to pick up speed.
  Frames(50);
  EXPECT_NEAR(Body(left)->velocity().x, -0.8f, 0.05f);
  EXPECT_NEAR(Body(right)->velocity().x, 0.8f, 0.05f);
  EXPECT_GT(X(right) - X(left), gap + 1.0f) << "and walk apart";
}

// An idea on top of another slides off at double pace toward the side it already leans to; on a climbing idea it
// walks as usual.
TEST_F(IdeaAgent, RidingAnotherIdeaSlidesOff) {
  struct Case {
    const char* what;
    float offset;     // of the upper idea from the lower one's centre
    bool lowerClimbs;
    float expectedVx;
  };
  // Plain walking is 0.8, so sliding off is 1.6, signed by the offset. The upper idea faces right
  // in each case, which makes the first one a slide against its own direction and the last an
  // ordinary walk.
  const Case cases[] = {
      {"left of centre, same way", -0.08f, false, -1.6f},
      {"right of centre, same way", 0.08f, false, 1.6f},
      {"on a climbing idea", -0.08f, true, 0.8f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    IdeaBehavior* lower = PlaceIdea({0, kStand, 0});
    IdeaBehavior* upper = PlaceIdea({c.offset, 2 * kStand + 0.01f, 0});
    Play();
    lower->canMove = false;  // stays put, still facing right
    if (c.lowerClimbs) {
      lower->StartClimb();
      // Without this the lower idea would climb and carry its rider up instead of serving as a
      // still platform.
      lower->ClimbingSpeed = 0;
    }
    // Kept short on purpose: even at 1.6 units per second, 8 frames cover only about 0.26 units,
    // so the speed is read before the rider has gone far.
    Frames(8);
    EXPECT_NEAR(Body(upper)->velocity().x, c.expectedVx, 0.1f);
    EXPECT_EQ(upper->MovementDirection(), 1) << "only the step's movement changes";
    engine->Destroy(lower->gameObject());
    engine->Destroy(upper->gameObject());
    // The cases share one level. Pausing it here means the next pair is placed while nothing
    // moves, and sets off with its own Play call.
    ld()->SetGamePaused(true);
    Frames(1);
  }
}

TEST_F(IdeaAgent, StopClimbHopsWhenGroundedAndDropsWhenNot) {
  IdeaBehavior* grounded = PlaceIdea({-3, kStand, 0});
  IdeaBehavior* airborne = PlaceIdea({3, 2.5f, 0});
  Play();
  Frames(5);
  grounded->StartClimb();
  airborne->StartClimb();
  // Holds this idea at its height, so it is still clear of the floor when StopClimb chooses
  // between a hop and a drop.
  airborne->ClimbingSpeed = 0;
  Frames(1);
  ASSERT_TRUE(grounded->characterController->isGrounded());
  grounded->StopClimb();
  airborne->StopClimb();
  EXPECT_EQ(grounded->state(), IdeaStates::LedgeJump);
  EXPECT_EQ(airborne->state(), IdeaStates::Walking);
  // Read before another frame runs, so this small downward speed comes from StopClimb itself and
  // not from gravity.
  EXPECT_NEAR(Body(airborne)->velocity().y, -0.1f, 1e-4f);
  Frames(1);
  EXPECT_EQ(grounded->state(), IdeaStates::Walking) << "the hop lasts one step";
  EXPECT_GT(Body(grounded)->velocity().y, 1.0f) << "it jumped";
  // Being grounded is not enough by itself, since the ground check could still touch the floor
  // just after take-off. Asking also for no upward speed picks out the landing.
  ASSERT_TRUE(RunUntil([&] { return grounded->characterController->isGrounded() && Body(grounded)->velocity().y <= 0; },
                       100));
  Frames(20);
  EXPECT_NEAR(Body(grounded)->velocity().x, 0.8f, 0.05f) << "walks on";
}

TEST_F(IdeaAgent, PauseFreezesExactlyAndResumesWithTheSameVelocity) {
  IdeaBehavior* idea = PlaceIdea({0, 4, 0}, 0);
  Play();
  Frames(15);
  const qr::Vector2 before = Body(idea)->velocity();
  // After 15 steps of free fall the speed is about 15 x 0.02 x 9.81 = 2.9 downward. It has to be
  // clearly large here, or a resume that restarted from rest could not be told from one that kept
  // the velocity.
  ASSERT_LT(before.y, -2.0f);
  const qr::Vector3 at = idea->transform()->position();

  ld()->SetGamePaused(true);
  Frames(10);
  EXPECT_TRUE(Body(idea)->IsSleeping());
  EXPECT_TRUE(Body(idea)->simulated()) << "left in the world, so its contacts stand";
  EXPECT_FALSE(Anim(idea)->enabled());
  EXPECT_FALSE(idea->audioSource->enabled());
  EXPECT_NEAR(idea->transform()->position().y, at.y, 1e-4f);
  EXPECT_NEAR(idea->velocity.y, before.y, 1e-4f);

  ld()->SetGamePaused(false);
  // Exactly one frame, because the next check allows for one step of gravity, about 0.2. A
  // velocity of -2.9 should become about -3.1, while a lost one would read about -0.2.
  Frames(1);
  EXPECT_TRUE(Body(idea)->simulated());
  EXPECT_TRUE(Anim(idea)->enabled());
  EXPECT_TRUE(idea->audioSource->enabled());
  // One step of gravity on top of the velocity the pause began with.
  EXPECT_NEAR(Body(idea)->velocity().y, before.y - 9.81f * 0.02f, 0.02f);
  EXPECT_LT(idea->transform()->position().y, at.y);
}

TEST_F(IdeaAgent, AFastFallSoundsOnceUntilItSlowsDown) {
  IdeaBehavior* idea = PlaceIdea({0, 5, 0}, 0);
  Play();
  ASSERT_TRUE(RunUntil([&] { return Anim(idea)->GetBool("isFalling"); }, 60));
  // Further frames of the same fall, to show that the sound is not started again while the flag
  // stays set.
  Frames(5);
  EXPECT_EQ(SoundsOf(idea)->Count("bulb_fall"), 1);
  ASSERT_TRUE(RunUntil([&] { return !Anim(idea)->GetBool("isFalling"); }, 100)) << "lands";
  EXPECT_FALSE(idea->fallSoundFired);
  // The same idea is lifted back up with its speed cleared, so it has to gather falling speed
  // afresh. The sound count carries on from the first fall, hence 2.
  idea->transform()->SetPosition({0, 5, 0});
  Body(idea)->SetVelocity({0, 0});
  ASSERT_TRUE(RunUntil([&] { return Anim(idea)->GetBool("isFalling"); }, 60));
  EXPECT_EQ(SoundsOf(idea)->Count("bulb_fall"), 2) << "a new fall sounds again";
}

TEST_F(IdeaAgent, WithoutALevelControllerTheStateMachineDoesNotRun) {
  // Swaps the corridor for a bare world. The base versions are called by name because this
  // fixture's own SetUp would load the corridor, and its level controller, again.
  idea_test::IdeaWorld::TearDown();
  idea_test::IdeaWorld::SetUp();
  auto def = testing_support::CompileScene(*engine, R"({"format":1,"objects":[
    {"name":"Floor","layer":"Ground","position":[0,-0.25],"components":[{"type":"BoxCollider2D","size":[12,0.5]}]}]})");
  ASSERT_TRUE(engine->LoadSceneNow(def));
  IdeaBehavior* idea = PlaceIdea({0, kStand, 0});
  Frames(20);
  // A walking idea would have covered about 0.3 units in these 20 frames, so staying at 0 shows
  // that it never set off. The height check shows that physics still holds it on the floor.
  EXPECT_NEAR(X(idea), 0, 1e-3f) << "does not walk";
  EXPECT_NEAR(Y(idea), kStand, 0.05f);
}

// ---- the end of an idea ----

TEST_F(IdeaAgent, FinishingFillsTheBooksAndTheGoalAnimationEndsIt) {
  // These two are never touched again. They are there so that the active count starts at 3 and the
  // finishing idea uses slot 2, not the first one.
  PlaceIdea({-4, kStand, 0}, 0);
  PlaceIdea({-2, kStand, 0}, 1);
  IdeaBehavior* third = PlaceIdea({0, kStand, 0}, 2);
  Play();
  ASSERT_NE(third->IdeaPointsText.Get(), nullptr) << "the template's label over the idea";
  EXPECT_EQ(third->IdeaPointsText->text, "");
  third->OnEnterFinish(70);
  EXPECT_EQ(third->IdeaPointsText->text, "+70");
  EXPECT_EQ(gi()->IdeasFinished[2], 70);
  EXPECT_EQ(ld()->IdeasFinished, 1);
  EXPECT_FLOAT_EQ(ld()->ScorePoints, 70);
  EXPECT_EQ(ld()->IdeasActive, 3) << "only the end of the goal animation lowers it";
  EXPECT_FALSE(third->canMove);
  EXPECT_FALSE(Body(third)->simulated());
  const qr::Vector3 at = third->transform()->position();
  Frames(10);
  EXPECT_NEAR(third->transform()->position().y, at.y, 1e-4f) << "held where it finished";
  // A finished idea is switched off, not destroyed, so its pointer can still be asked here. A dead
  // idea's cannot.
  ASSERT_TRUE(RunUntil([&] { return !third->gameObject()->activeSelf(); }, 100));
  EXPECT_EQ(ld()->IdeasActive, 2);
  EXPECT_EQ(ld()->IdeasFinished, 1);
}

TEST_F(IdeaAgent, AnIdeaOutsideTheLevelsSlotsFinishesWithoutTotals) {
  IdeaBehavior* stray = PlaceIdea({0, kStand, 0}, -1);
  Play();
  stray->OnEnterFinish(50);
  EXPECT_EQ(stray->state(), IdeaStates::Finish);
  EXPECT_EQ(ld()->IdeasFinished, 0);
  EXPECT_FLOAT_EQ(ld()->ScorePoints, 0);
  // Looks through all the slots, so points written to a wrong one would show up as well.
  for (int points : gi()->IdeasFinished) EXPECT_EQ(points, 0);
}

// An ordinary death lets the idea fall on; acid stops it dead and moves its blocker to the dead ideas' layer.
TEST_F(IdeaAgent, DeathsCountOnceAndTheDeathAnimationDestroysTheIdea) {
  struct Case {
    const char* what;
    bool acid;
  };
  for (const Case& c : {Case{"ordinary", false}, Case{"acid", true}}) {
    SCOPED_TRACE(c.what);
    // Both cases run in the same level and its totals carry over, so the checks compare with the
    // count before each death instead of fixed numbers.
    const int diedBefore = ld()->IdeasDied;
    IdeaBehavior* idea = PlaceIdea({0, 3, 0}, ld()->IdeasSpawned);
    const int blockerLayer = idea->BlockingCollider->gameObject()->layer();
    Play();
    // Ten steps of falling give about 2 units per second downward with the floor still far below.
    // That speed is what tells the two deaths apart: the ordinary one keeps it, acid clears it at
    // once.
    Frames(10);
    const int activeBefore = ld()->IdeasActive;
    if (c.acid) idea->DieInAcid();
    else idea->Die();
    EXPECT_TRUE(idea->isDead());
    EXPECT_EQ(ld()->IdeasDied, diedBefore + 1);
    EXPECT_FALSE(idea->canMove);
    EXPECT_FALSE(idea->collider2d->enabled());
    EXPECT_TRUE(idea->BlockingCollider->enabled()) << "the blocker stays";
    EXPECT_EQ(Anim(idea)->GetBool("isAcid"), c.acid);
    EXPECT_EQ(Anim(idea)->GetBool("isDead"), !c.acid);
    EXPECT_EQ(idea->BlockingCollider->gameObject()->layer(), c.acid ? 13 : blockerLayer);
    if (c.acid) EXPECT_NEAR(Body(idea)->velocity().SqrMagnitude(), 0, 1e-8f);
    else EXPECT_LT(Body(idea)->velocity().y, -1.0f) << "falls on";
    // The reference turns empty once the object is destroyed, which makes it the thing to wait on.
    // The raw idea pointer must not be used past that point.
    qr::Ref<qr::GameObject> go(idea->gameObject());
    ASSERT_TRUE(RunUntil([&] { return !go; }, 120)) << "the death animation calls DeathDestroy";
    EXPECT_EQ(ld()->IdeasActive, activeBefore - 1);
    // The death was counted when it was called. The end of the animation lowers only the active
    // count and must not count it a second time.
    EXPECT_EQ(ld()->IdeasDied, diedBefore + 1);
    ld()->SetGamePaused(true);
  }
}

TEST_F(IdeaAgent, DeathSoundPlaysOnTheEmitterWhenTheAnimationAsks) {
  IdeaBehavior* idea = PlaceIdea({0, kStand, 0}, 0);
  Play();
  ASSERT_TRUE(idea->dyingSoundClip);
  // With no voice playing beforehand, one that appears after Die belongs to the death. The clip is
  // checked first because without it the wait below would have nothing to hear.
  EXPECT_EQ(idea->audioSource->VoiceCount(), 0);
  idea->Die();
  ASSERT_TRUE(RunUntil([&] { return idea->audioSource->VoiceCount() > 0; }, 20));
}

}  // namespace
