#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "agent/IdeaStates.h"
#include "flow/ISpawnedIdea.h"
#include "runtime/Assets.h"
#include "runtime/Component.h"
#include "runtime/Handle.h"
#include "runtime/Math.h"
#include "runtime/ProjectSettings.h"
#include "runtime/Template.h"

namespace qr {
class Animator;
class AudioSource;
class Collider2D;
class GameObject;
class PhysicsWorld;
class Rigidbody2D;
class Text;
class Transform;
struct AudioClip;
}  // namespace qr

namespace quill {

class CharacterController2D;
class ISoundPlayer;
class IdeaBehavior;
class LevelData;
class PipeBehavior;

// The brain of a walking idea: a state machine of nine states run once per fixed step. It walks the idea at a
// constant pace through its CharacterController2D, turns it at obstacles, slides it off other ideas, hops it off
// ledges, climbs ladders, holds it in a trampoline queue, moves it along scripted paths, and ends it at the goal
// (scoring) or by dying in a gap or acid. It freezes exactly while the level is paused, and keeps the level
// controller's counters when it finishes or dies.
//
// Every level element talks to the idea through the operations below; none changes the state otherwise. The sibling
// components (controller, body, main collider, animator) and the level controller (GInstance::LD()) are taken when
// the idea is created and again when it starts, so an element that meets a new idea in the step it is made finds
// it whole and counted in its level. Without a level controller the state machine does not run.
//
// The level's active count falls only when the goal animation calls GoalFinish() or a death animation calls
// DeathDestroy(): the idea template's animations must make those calls, or the level never ends. The one
// exception is an idea out of the picture (IsOutOfPicture), which dies and goes at once. Leaving a camera's view
// does nothing: a window narrower than the picture must not lose ideas.
class IdeaBehavior final : public qr::Component, public ISpawnedIdea {
 public:
  // ---- settings and references (initial values of a new component; the template overrides them) ----
  bool canMove = true;
  qr::Ref<qr::Collider2D> BlockingCollider;  // blocks other ideas; switched with the main collider; may be none
  float movementDirection = 1;               // +1 right, -1 left
  qr::Ref<qr::Transform> WalkForwardCheck;   // centre of the obstacle probe in front of the idea
  float ForwardBoundHeightReduction = 0.1f;  // world units taken off the collider's half-height for the probe
  float ForwardBoundWidth = 0.1f;            // world units
  qr::LayerMask ObstacleCheckMask;
  qr::Ref<qr::Transform> GroundCheck;  // the idea's feet; connection starters measure from here
  qr::Ref<qr::Transform> LedgeCheck;   // centre of the probe for another idea below this one
  qr::LayerMask LedgeCheckMask;
  qr::Ref<qr::Text> IdeaPointsText;  // shows "+points" at the goal; may be none
  float OnIdeaCheckRadius = 0.1f;    // world units
  float MovementSpeed = 4;           // walking pace: 4 x 10 x step length units per second
  float ClimbingSpeed = 10;          // climbing pace: 5 x step length x this, units per second
  bool ShowDebug = false;            // logs the vertical velocity every step
  qr::Ref<ISoundPlayer> sounds;      // the idea's sound table; none = the one on the idea's own object, if any
  qr::Asset<qr::AudioClip> dyingSoundClip;
  qr::Ref<qr::Transform> CollectMoveToPos;  // where a collected progress item flies to
  qr::TemplateRef soundObject;              // template of the idea's sound emitter (an object with an AudioSource)

  // Tuning values that are authored but read by no logic.
  float LedgeCheckRadius = 0.01f;
  float OnOtherIdeaForce = 25;
  float JumpMultiplier = 1.5f;
  bool IsJumpingWhileMoving = false;
  float MovementJumpForce = 32;
  float ItemJumpForce = 48;
  bool isInTurboPump = false;

  // ---- path movement settings ----
  float JumpSpeed = 1;                    // progress of a jump per second
  float ConnectionMoveSpeed = 0.5f;       // progress factor of connection rides
  bool ConnectionMoveJumpOnEnd = false;   // jump forward when a ride ends without a next line
  float ConnectionMoveEndJumpHeight = 1;  // control-point height of the exit jumps after rides and pipes
  bool PipeMoveNormalJumpOnEnd = true;    // jump out of an ordinary pipe
  float PipeMovementSpeed = 1;            // progress of a pipe segment per second
  float PipeMovementTurboSpeed = 2;       // the same in a turbo pipe
  float connectionMovementStartWaitTimeAfterStop = 0.05f;  // seconds of game time

  // ---- state (read by the level elements and by tests) ----
  qr::Ref<LevelData> ld;
  qr::Ref<CharacterController2D> characterController;
  qr::Ref<qr::Rigidbody2D> rigidbody2d;
  qr::Ref<qr::Collider2D> collider2d;
  qr::Ref<qr::AudioSource> audioSource;
  qr::Ref<qr::Animator> animator;
  IdeaStates PreviousIdeaState = IdeaStates::Walking;
  IdeaStates CurrentIdeaState = IdeaStates::Walking;
  qr::Vector3 velocity;  // the body's velocity when the pause began
  bool fallSoundFired = false;

  bool isTurboPipe = false;
  float CurrentJumpSpeed = 1;
  qr::Vector3 startMovementPoint, endMovementPoint, bezierMovementPoint;
  int32_t movementIndex = 0;
  float movementProgress = 0;
  qr::Ref<qr::GameObject> bezierObject;  // owner of the current path; none for free jumps
  float bezierScaleX = 1;
  // When the last ride ended, on the idea's own clock (seconds of unpaused steps), so that a pause in between does
  // not use up the wait before the next ride. Long ago at first.
  float lastConnectionMovementStopTime = -1e9f;

  // ---- properties ----
  float MovementDirection() const { return movementDirection; }
  IdeaStates state() const { return _state; }
  // The state change: exit action of the old state, entry action of the new one, one log line. Setting the state
  // it already has does nothing at all.
  void SetState(IdeaStates value);
  // Flying toward a trampoline: a jump whose path has an owner.
  bool approachesTrampoline() const;
  bool isDead() const { return _isDead; }
  // The spawn slot the spawner reported (-1 before), for diagnostics; the level's Ideas list stays the authority.
  int spawnSlot() const { return spawnSlot_; }

  // ---- operations ----
  void StartClimb();
  void StopClimb();
  void StartJumpQueue();
  void StartJumpSmall();
  void AllowMovement(bool val = true);
  // Another idea under this one (LedgeCheck probe), or none.
  IdeaBehavior* IsOnOtherLightBulb() const;
  // False when the obstacle probe in front of the idea touches anything but the idea itself.
  bool CanWalkForward() const;
  bool IsInClimbState() const { return _state == IdeaStates::Climbing; }
  bool IsFalling() const;
  bool IsInConnectionMovementState() const { return _state == IdeaStates::ConnectionMovement; }
  bool IsInPipeMovementState() const { return _state == IdeaStates::PipeMovement; }

  // Called by the goal with the points the entry height earned.
  void OnEnterFinish(int finishPoints);
  // Called by gaps and acid: an ordinary death lets the idea fall on; acid stops it dead.
  void Die();
  void DieInAcid();
  // Called by the idea's own goal and death animations.
  void GoalFinish();
  void PlayDeathSound();
  void DeathDestroy();
  void PlayIdeaSound(const std::string& soundID);

  // ---- scripted path movements (the elements that own the paths call these) ----
  void StartJump(qr::Vector3 v3Start, qr::Vector3 v3End, qr::Vector3 v3BezierPoint, qr::GameObject* bezierObj);
  void StartJump(qr::Vector3 v3Start, qr::Vector3 v3End, qr::Vector3 v3BezierPoint, qr::GameObject* bezierObj,
                 float newJumpSpeed);
  void StopJump();
  void StartConnectionMovement(qr::Vector3 v3Start, qr::Vector3 v3End, qr::Vector3 v3BezierPoint,
                               qr::GameObject* bezierObj, float newBezierScaleX, float startProgress);
  // From the beginning, unless a ride ended less than connectionMovementStartWaitTimeAfterStop ago.
  void StartConnectionMovement(qr::Vector3 v3Start, qr::Vector3 v3End, qr::Vector3 v3BezierPoint,
                               qr::GameObject* bezierObj, float newBezierScaleX);
  void StopConnectionMovement();
  void StartPipeMovement(qr::Vector3 v3Start, qr::Vector3 v3End, qr::GameObject* bezierObj, int newMoveIndex,
                         float newBezierScaleX, bool isTurboPump);
  void StopPipeMovement();

  // The quadratic Bezier point at t (clamped to 0..1) from s through c to e: L(L(s, c, t), L(c, e, t), t). Every
  // jump and ride follows it; the control points of jumps come from TrampolineTriggerBehavior::calcBezierPoint.
  static qr::Vector3 BezierPoint(qr::Vector3 s, qr::Vector3 c, qr::Vector3 e, float t);
  // The straight point L(s, e, t), t clamped to 0..1: pipe segments.
  static qr::Vector3 StraightPoint(qr::Vector3 s, qr::Vector3 e, float t);

  // ISpawnedIdea
  void OnSpawned(int slotIndex) override { spawnSlot_ = slotIndex; }

  // Out of the picture (below its bottom edge or beyond either side, wholly) and not on a path: the idea dies in
  // its next unpaused step, as Die() does (counted, counter flash, death sound), and is removed at once.
  bool IsOutOfPicture() const;
  bool IsOnPath() const;

  void Awake() override;
  void Start() override;
  void FixedUpdate() override;
  void OnDestroy() override;

 private:
  void TakeParts();
  void MeasureReach();
  void EndOutOfPicture();
  void WalkingStep();
  void LedgeHop();
  void ClimbingStep();
  void JumpStep();
  void RideStep();
  void PipeStep();
  // Leaves the pipe (none when its object is gone) into the one-step hop; with allowExitJump, jumps out along the
  // pipe's exit vector when the pipe is a turbo pipe or PipeMoveNormalJumpOnEnd is set.
  void EndPipeTrip(PipeBehavior* pipe, bool allowExitJump);
  qr::Vector3 BezierAdvance(float rate);
  qr::Vector3 StraightAdvance(float rate);
  void OnLanded(const std::vector<qr::Collider2D*>& ground);
  void SetCollidersEnabled(bool value);
  void SetGravityScale(float scale);
  void SetAnimatorBool(const char* name, bool value);
  void MoveTo(qr::Vector3 worldPosition);
  // Where a path step puts the idea (see the definition for how).
  void PathMoveTo(qr::Vector3 target);
  void CountDeath();
  float StepLength() const;

  qr::PhysicsWorld* World() const;

  IdeaStates _state = IdeaStates::Walking;
  bool _isDead = false;
  bool frozenByPause_ = false;  // the pause put the body to sleep; the resume restores its velocity once
  bool destroyed_ = false;      // DeathDestroy ran
  float ownTime_ = 0;           // seconds of unpaused steps since the idea started
  bool pathMoveArmed_ = false;  // the body carries a path step's velocity through this physics step
  qr::Vector2 pathKeptVelocity_;  // its own velocity, given back at the start of the next step
  qr::Vector2 reach_;           // how far the idea's sprite reaches from its position, each way
  int spawnSlot_ = -1;
  int landListener_ = 0;
  qr::Ref<qr::GameObject> soundEmitter_;
  // The probes run every step: the world is looked up once and their results land in one reused list.
  mutable qr::PhysicsWorld* world_ = nullptr;  // lives as long as the engine, so as long as this component
  mutable std::vector<qr::Collider2D*> probeHits_;
};

}  // namespace quill
