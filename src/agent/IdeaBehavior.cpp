#include "agent/IdeaBehavior.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "agent/CharacterController2D.h"
#include "agent/IRideLine.h"
#include "agent/PictureWorldRect.h"
#include "elements/PipeBehavior.h"
#include "elements/TrampolineTriggerBehavior.h"
#include "flow/GInstance.h"
#include "flow/ISoundPlayer.h"
#include "flow/LevelData.h"
#include "placement/TrampolineBehavior.h"
#include "runtime/Engine.h"
#include "runtime/GameObject.h"
#include "runtime/Log.h"
#include "runtime/animation/Animator.h"
#include "runtime/audio/AudioClip.h"
#include "runtime/audio/AudioSource.h"
#include "runtime/canvas/Text.h"
#include "runtime/physics/Collider2D.h"
#include "runtime/physics/PhysicsWorld.h"
#include "runtime/physics/Rigidbody2D.h"
#include "runtime/render/Renderer.h"
#include "services/SoundBankPlayer.h"

namespace quill {

namespace {
// The layer a dissolved idea's blocking collider moves to; project.json names it "DeadIdeas" and decides what it
// still touches.
constexpr int kDeadIdeasLayer = 13;
// Downward speed (units per second) above which an idea shows and sounds its fall.
constexpr float kFallSpeed = -2.5f;
// The longest step of a path (world units) that is made by the body's velocity; longer ones put the idea there.
constexpr float kLongestPathStep = 0.5f;
// How long the sound emitter outlives its idea, so a death sound started at the end of the animation is not cut.
constexpr float kEmitterLinger = 3.0f;
}  // namespace

const char* IdeaStateName(IdeaStates state) {
  switch (state) {
    case IdeaStates::Walking: return "Walking";
    case IdeaStates::Climbing: return "Climbing";
    case IdeaStates::LedgeJump: return "LedgeJump";
    case IdeaStates::Jump: return "Jump";
    case IdeaStates::ConnectionMovement: return "ConnectionMovement";
    case IdeaStates::PipeMovement: return "PipeMovement";
    case IdeaStates::Dying: return "Dying";
    case IdeaStates::JumpQueue: return "JumpQueue";
    case IdeaStates::Finish: return "Finish";
  }
  return "?";
}

// ---- lifecycle ----------------------------------------------------------------------------------------------

void IdeaBehavior::TakeParts() {
  characterController = GetComponent<CharacterController2D>();
  rigidbody2d = GetComponent<qr::Rigidbody2D>();
  collider2d = GetComponent<qr::Collider2D>();
  animator = GetComponent<qr::Animator>();
  ld = GInstance::LD(engine());
  if (!sounds) sounds = GetComponent<ISoundPlayer>();
}

void IdeaBehavior::Awake() {
  // The spawner makes an idea inside a fixed step; the physics step that follows may already find it in the goal,
  // a gap or a barrel and call it before its Start. It must then be whole, and know its level.
  TakeParts();
}

void IdeaBehavior::Start() {
  const size_t n = engine().FindObjectsOfType<IdeaBehavior>().size();
  gameObject()->SetName("Idea (" + std::to_string(n) + ")");

  // Again: an idea placed in a level's scene file was made before its level controller registered.
  TakeParts();
  MeasureReach();

  if (soundObject) {
    qr::GameObject* emitter = engine().Instantiate(soundObject, qr::Vector3{}, qr::Quaternion::Identity(), nullptr);
    if (emitter) {
      soundEmitter_ = emitter;
      audioSource = emitter->GetComponentInChildren<qr::AudioSource>();
    }
  }
  // An idea built without an emitter template may carry its own source.
  if (!audioSource) audioSource = GetComponent<qr::AudioSource>();

  CurrentJumpSpeed = JumpSpeed;
}

void IdeaBehavior::OnDestroy() {
  if (qr::GameObject* emitter = soundEmitter_.Get()) engine().Destroy(emitter, kEmitterLinger);
  if (CharacterController2D* cc = characterController.Get(); cc && landListener_)
    cc->OnLandEvent.RemoveListener(landListener_);
  landListener_ = 0;
}

void IdeaBehavior::MeasureReach() {
  // Measured once, unturned and before any animation scales it, so that when an idea counts as out of the picture
  // depends on where the physics puts it and nothing else.
  const qr::Vector3 p = transform()->position();
  qr::Bounds b{{p.x, p.y}, {}};
  if (auto* r = GetComponent<qr::Renderer>()) b = r->bounds();
  else if (qr::Collider2D* c = collider2d.Get()) b = c->bounds();
  const qr::Vector2 lo = b.Min(), hi = b.Max();
  reach_ = {std::max(std::abs(lo.x - p.x), std::abs(hi.x - p.x)), std::max(std::abs(lo.y - p.y), std::abs(hi.y - p.y))};
}

bool IdeaBehavior::IsOnPath() const {
  return _state == IdeaStates::Jump || _state == IdeaStates::ConnectionMovement ||
         _state == IdeaStates::PipeMovement;
}

bool IdeaBehavior::IsOutOfPicture() const {
  // A finished idea waits for its goal animation; a path (a trampoline arc over the top, a ride, a pipe) brings
  // its idea back by itself.
  if (_state == IdeaStates::Finish || IsOnPath()) return false;
  const std::optional<qr::Rect> picture = PictureWorldRect(engine());
  if (!picture) return false;
  const qr::Vector3 p = transform()->position();
  const bool below = p.y + reach_.y < picture->y;
  const bool left = p.x + reach_.x < picture->x;
  const bool right = p.x - reach_.x > picture->x + picture->width;
  return below || left || right;
}

void IdeaBehavior::EndOutOfPicture() {
  qr::Log::Info(gameObject()->name() + " has left the picture and dies.");
  if (!_isDead) {
    Die();
    PlayDeathSound();
  }
  // No death animation where nobody sees it.
  DeathDestroy();
}

float IdeaBehavior::StepLength() const { return engine().time().FixedDeltaTime(); }

void IdeaBehavior::FixedUpdate() {
  qr::Rigidbody2D* rb = rigidbody2d.Get();
  if (pathMoveArmed_) {
    // The last path step lent the body a velocity for the physics step; the body keeps its own.
    pathMoveArmed_ = false;
    if (rb) rb->SetVelocity(pathKeptVelocity_);
  }
  if (!characterController) return;

  if (LevelData* level = ld.Get()) {
    if (level->IsGamePaused()) {
      // Asleep but left in the world: its contacts, triggers and probes stand as they are, so the step after the
      // pause is the step that would have come. Taking the body out would end every contact and begin them anew
      // on resume (trigger exits and enters, contacts without their warm start), and Box2D wakes a body whose
      // touching contacts are destroyed, which once lost the saved velocity.
      if (rb && !frozenByPause_) {
        velocity = qr::Vector3(rb->velocity().x, rb->velocity().y);
        frozenByPause_ = true;
        rb->Sleep();
      } else if (rb && rb->IsAwake()) {
        rb->Sleep();  // woken by a touch while paused: it still must not move
      }
      if (qr::Animator* a = animator.Get(); a && a->enabled()) a->SetEnabled(false);
      if (qr::AudioSource* s = audioSource.Get(); s && s->enabled()) s->SetEnabled(false);
      return;
    }
    if (rb) {
      if (_state != IdeaStates::Finish) rb->SetSimulated(true);
      if (frozenByPause_) {
        frozenByPause_ = false;
        rb->WakeUp();
        rb->SetVelocity(velocity);
      }
    }
    if (qr::Animator* a = animator.Get(); a && !a->enabled()) a->SetEnabled(true);
    if (qr::AudioSource* s = audioSource.Get(); s && !s->enabled()) {
      s->SetEnabled(true);
      // The ride sound loops for the whole ride; disabling the source stopped it.
      if (_state == IdeaStates::ConnectionMovement) s->Play();
    }
    ownTime_ += StepLength();

    if (IsOutOfPicture()) {
      EndOutOfPicture();
      return;
    }

    switch (_state) {
      case IdeaStates::Walking: WalkingStep(); break;
      case IdeaStates::Climbing: ClimbingStep(); break;
      case IdeaStates::LedgeJump: LedgeHop(); break;
      case IdeaStates::Jump: JumpStep(); break;
      case IdeaStates::ConnectionMovement: RideStep(); break;
      case IdeaStates::PipeMovement: PipeStep(); break;
      case IdeaStates::JumpQueue:
        if (rb) rb->SetVelocity({0, 0});
        break;
      case IdeaStates::Dying:
      case IdeaStates::Finish: break;
    }
  }

  rb = rigidbody2d.Get();
  const float vy = pathMoveArmed_ ? pathKeptVelocity_.y : rb ? rb->velocity().y : 0.0f;
  if (ShowDebug) qr::Log::Info("Velocity.y: " + std::to_string(vy));
  if (vy < kFallSpeed) {
    SetAnimatorBool("isFalling", true);
    if (!fallSoundFired) {
      PlayIdeaSound("bulb_fall");
      fallSoundFired = true;
    }
  } else {
    SetAnimatorBool("isFalling", false);
    fallSoundFired = false;
  }
}

// ---- the per-state steps ------------------------------------------------------------------------------------

void IdeaBehavior::WalkingStep() {
  if (!canMove) return;
  CharacterController2D* cc = characterController.Get();
  if (!cc) return;
  const float dt = StepLength();
  float amount;
  IdeaBehavior* other = IsOnOtherLightBulb();
  if (other && other->state() != IdeaStates::Climbing) {
    // Riding another idea: slide off at double pace toward the side this idea already leans to.
    float d = movementDirection;
    if (other->movementDirection == movementDirection) {
      const float x = transform()->position().x;
      const float ox = other->transform()->position().x;
      const bool behind = (movementDirection > 0 && x <= ox) || (movementDirection < 0 && x > ox);
      if (behind) d = -d;
    }
    amount = d * MovementSpeed * 2 * dt;
  } else {
    amount = MovementSpeed * movementDirection * dt;
  }
  cc->Move(amount, false, false);
  if (!CanWalkForward()) movementDirection = -movementDirection;
}

void IdeaBehavior::LedgeHop() {
  if (CharacterController2D* cc = characterController.Get())
    cc->Move(MovementSpeed * movementDirection * StepLength(), false, true);
  SetState(IdeaStates::Walking);
}

void IdeaBehavior::ClimbingStep() {
  if (CharacterController2D* cc = characterController.Get()) cc->Climb(StepLength() * ClimbingSpeed);
}

// ---- probes -------------------------------------------------------------------------------------------------

qr::PhysicsWorld* IdeaBehavior::World() const {
  if (!world_) world_ = engine().GetSystem<qr::PhysicsWorld>();
  return world_;
}

IdeaBehavior* IdeaBehavior::IsOnOtherLightBulb() const {
  qr::Transform* probe = LedgeCheck.Get();
  if (!probe) return nullptr;
  qr::PhysicsWorld* world = World();
  if (!world) return nullptr;
  const qr::Vector3 p = probe->position();
  world->OverlapCircle({p.x, p.y}, OnIdeaCheckRadius, LedgeCheckMask, probeHits_);
  for (qr::Collider2D* c : probeHits_) {
    if (c->gameObject() == gameObject()) continue;
    IdeaBehavior* idea = c->gameObject()->GetComponentInParent<IdeaBehavior>();
    // The idea's own sensor and blocker children are not another idea.
    if (idea && idea != this) return idea;
  }
  return nullptr;
}

bool IdeaBehavior::CanWalkForward() const {
  qr::Transform* probe = WalkForwardCheck.Get();
  if (!probe) return true;
  const qr::Collider2D* body = collider2d.Get();
  const float halfHeight = body ? body->bounds().extents.y : 0.0f;
  const float height = std::max(0.0f, halfHeight - ForwardBoundHeightReduction);
  qr::PhysicsWorld* world = World();
  if (!world) return true;
  const qr::Vector3 p = probe->position();
  world->OverlapBox({p.x, p.y}, {ForwardBoundWidth, height}, 0, ObstacleCheckMask, probeHits_);
  for (qr::Collider2D* c : probeHits_)
    if (c->gameObject() != gameObject()) return false;
  return true;
}

bool IdeaBehavior::IsFalling() const {
  const qr::Rigidbody2D* rb = rigidbody2d.Get();
  if (pathMoveArmed_) return pathKeptVelocity_.y < 0;
  return rb && rb->velocity().y < 0;
}

// ---- the state change ---------------------------------------------------------------------------------------

bool IdeaBehavior::approachesTrampoline() const { return _state == IdeaStates::Jump && bezierObject; }

void IdeaBehavior::SetState(IdeaStates value) {
  if (value == _state) return;
  const IdeaStates old = _state;
  _state = value;
  qr::Log::Info(std::string("Switch from ") + IdeaStateName(old) + " to " + IdeaStateName(value));
  PreviousIdeaState = old;
  CurrentIdeaState = value;

  switch (old) {
    case IdeaStates::Climbing:
      SetAnimatorBool("isLadder", false);
      SetGravityScale(1);
      break;
    case IdeaStates::Jump:
      SetAnimatorBool("isJumping", false);
      if (CharacterController2D* cc = characterController.Get(); cc && landListener_)
        cc->OnLandEvent.RemoveListener(landListener_);
      landListener_ = 0;
      SetCollidersEnabled(true);
      bezierObject = nullptr;
      SetGravityScale(1);
      break;
    case IdeaStates::ConnectionMovement:
      SetAnimatorBool("isConnectionMovement", false);
      SetCollidersEnabled(true);
      bezierObject = nullptr;
      SetGravityScale(1);
      if (qr::AudioSource* s = audioSource.Get()) s->Stop();
      break;
    case IdeaStates::PipeMovement:
      SetAnimatorBool("isPipeMovement", false);
      SetCollidersEnabled(true);
      bezierObject = nullptr;
      SetGravityScale(1);
      break;
    case IdeaStates::JumpQueue:
      SetCollidersEnabled(true);
      SetGravityScale(1);
      break;
    case IdeaStates::Walking:
    case IdeaStates::LedgeJump:
    case IdeaStates::Dying:
    case IdeaStates::Finish: break;
  }

  switch (value) {
    case IdeaStates::Walking:
      SetCollidersEnabled(true);
      SetGravityScale(1);
      break;
    case IdeaStates::Climbing:
      SetAnimatorBool("isLadder", true);
      SetGravityScale(0);
      break;
    case IdeaStates::Jump:
      SetAnimatorBool("isJumping", true);
      if (CharacterController2D* cc = characterController.Get(); cc && !landListener_)
        landListener_ = cc->OnLandEvent.AddListener([this](const std::vector<qr::Collider2D*>& g) { OnLanded(g); });
      SetCollidersEnabled(false);
      SetGravityScale(0);
      break;
    case IdeaStates::ConnectionMovement:
      SetAnimatorBool("isConnectionMovement", true);
      SetCollidersEnabled(false);
      SetGravityScale(0);
      if (qr::AudioSource* s = audioSource.Get()) {
        // The ride sound loops on the idea's own source until the ride ends.
        if (auto* bank = dynamic_cast<SoundBankPlayer*>(sounds.Get())) bank->PlayLoopSound("bulb_connection", s);
        else PlayIdeaSound("bulb_connection");
      }
      break;
    case IdeaStates::PipeMovement:
      SetAnimatorBool("isPipeMovement", true);
      SetCollidersEnabled(false);
      SetGravityScale(0);
      break;
    case IdeaStates::JumpQueue:
      SetCollidersEnabled(false);
      SetGravityScale(0);
      if (qr::Rigidbody2D* rb = rigidbody2d.Get()) rb->SetVelocity({0, 0});
      break;
    case IdeaStates::Finish:
      SetCollidersEnabled(false);
      SetGravityScale(0);
      if (qr::Rigidbody2D* rb = rigidbody2d.Get()) rb->SetSimulated(false);
      break;
    case IdeaStates::LedgeJump:
    case IdeaStates::Dying: break;
  }
}

void IdeaBehavior::SetCollidersEnabled(bool value) {
  if (qr::Collider2D* c = collider2d.Get()) c->SetEnabled(value);
  if (qr::Collider2D* c = BlockingCollider.Get()) c->SetEnabled(value);
}

void IdeaBehavior::SetGravityScale(float scale) {
  if (qr::Rigidbody2D* rb = rigidbody2d.Get()) rb->SetGravityScale(scale);
}

void IdeaBehavior::SetAnimatorBool(const char* name, bool value) {
  if (qr::Animator* a = animator.Get()) a->SetBool(name, value);
}

// ---- operations called by the level elements ----------------------------------------------------------------

void IdeaBehavior::StartClimb() { SetState(IdeaStates::Climbing); }

void IdeaBehavior::StopClimb() {
  CharacterController2D* cc = characterController.Get();
  if (cc && cc->isGrounded()) {
    SetState(IdeaStates::LedgeJump);
    return;
  }
  SetState(IdeaStates::Walking);
  if (qr::Rigidbody2D* rb = rigidbody2d.Get()) {
    rb->SetVelocity({0, -0.1f});
    rb->SetSimulated(true);
  }
}

void IdeaBehavior::StartJumpQueue() { SetState(IdeaStates::JumpQueue); }

void IdeaBehavior::StartJumpSmall() {
  SetState(IdeaStates::LedgeJump);
  if (CharacterController2D* cc = characterController.Get()) cc->ResetJumpForce();
}

void IdeaBehavior::AllowMovement(bool val) { canMove = val; }

void IdeaBehavior::PlayIdeaSound(const std::string& soundID) {
  if (ISoundPlayer* player = sounds.Get()) player->PlaySound(soundID, audioSource.Get());
}

// ---- the end of an idea -------------------------------------------------------------------------------------

void IdeaBehavior::OnEnterFinish(int finishPoints) {
  SetState(IdeaStates::Finish);
  canMove = false;
  SetGravityScale(0);
  if (qr::Rigidbody2D* rb = rigidbody2d.Get()) {
    rb->SetVelocity({0, 0});
    rb->SetSimulated(false);
  }
  SetCollidersEnabled(false);

  if (LevelData* current = GInstance::LD(engine())) current->FlashIdeaCounter(true);
  if (qr::Text* label = IdeaPointsText.Get()) label->SetText("+" + std::to_string(finishPoints));
  SetAnimatorBool("isGoal", true);

  LevelData* level = ld.Get();
  if (!level) return;
  const int k = level->SlotOf(gameObject());
  if (k < 0) return;
  level->IdeasFinished += 1;
  if (GInstance* gi = GInstance::Get(engine()); gi && k < static_cast<int>(gi->IdeasFinished.size()))
    gi->IdeasFinished[static_cast<size_t>(k)] = finishPoints;
  level->ScorePoints += static_cast<float>(finishPoints);
  level->ideaOutcomes.push_back({k, true, finishPoints});
}

void IdeaBehavior::GoalFinish() {
  gameObject()->SetActive(false);
  if (LevelData* level = ld.Get()) level->IdeasActive -= 1;
}

void IdeaBehavior::CountDeath() {
  if (LevelData* level = ld.Get()) {
    level->FlashIdeaCounter(false);
    level->IdeasDied += 1;
    level->ideaOutcomes.push_back({level->SlotOf(gameObject()), false, 0});
  }
  canMove = false;
  if (qr::Collider2D* c = collider2d.Get()) c->SetEnabled(false);
  _isDead = true;
}

void IdeaBehavior::Die() {
  CountDeath();
  SetAnimatorBool("isDead", true);
}

void IdeaBehavior::DieInAcid() {
  CountDeath();
  SetAnimatorBool("isAcid", true);
  if (qr::Collider2D* blocker = BlockingCollider.Get()) blocker->gameObject()->SetLayer(kDeadIdeasLayer);
  if (qr::Rigidbody2D* rb = rigidbody2d.Get()) rb->SetVelocity({0, 0});
}

void IdeaBehavior::PlayDeathSound() {
  qr::AudioSource* s = audioSource.Get();
  if (s && dyingSoundClip) s->PlayOneShot(dyingSoundClip);
}

void IdeaBehavior::DeathDestroy() {
  // Once: an idea that left the picture is removed at once, and its death clip must not count it again.
  if (destroyed_) return;
  destroyed_ = true;
  if (LevelData* level = ld.Get()) level->IdeasActive -= 1;
  engine().Destroy(gameObject());
}

// ---- scripted paths -----------------------------------------------------------------------------------------

qr::Vector3 IdeaBehavior::BezierPoint(qr::Vector3 s, qr::Vector3 c, qr::Vector3 e, float t) {
  t = qr::mathf::Clamp01(t);
  return qr::Vector3::Lerp(qr::Vector3::Lerp(s, c, t), qr::Vector3::Lerp(c, e, t), t);
}

qr::Vector3 IdeaBehavior::StraightPoint(qr::Vector3 s, qr::Vector3 e, float t) {
  return qr::Vector3::Lerp(s, e, qr::mathf::Clamp01(t));
}

qr::Vector3 IdeaBehavior::BezierAdvance(float rate) {
  if (bezierScaleX == 0) bezierScaleX = 1;
  if (movementProgress < 1) movementProgress += bezierScaleX * rate * StepLength();
  movementProgress = qr::mathf::Clamp01(movementProgress);
  return BezierPoint(startMovementPoint, bezierMovementPoint, endMovementPoint, movementProgress);
}

qr::Vector3 IdeaBehavior::StraightAdvance(float rate) {
  // bezierScaleX is not applied: every segment takes the same time whatever its length.
  if (movementProgress < 1) movementProgress += rate * StepLength();
  movementProgress = qr::mathf::Clamp01(movementProgress);
  return StraightPoint(startMovementPoint, endMovementPoint, movementProgress);
}

void IdeaBehavior::MoveTo(qr::Vector3 worldPosition) { transform()->SetPosition(worldPosition); }

void IdeaBehavior::PathMoveTo(qr::Vector3 target) {
  // The step of a path puts the idea at `target`, and the physics step that follows then carries it on by its kept
  // velocity times the step, as it carries any object put somewhere. The same comes out when the body is given the
  // velocity that takes it there in that step (its colliders are off and its gravity is 0, so nothing else acts on
  // it), and that writes no transform: a written transform makes the next physics query of any other object bring
  // the whole world's query index up to date, once for every idea on a path. The kept velocity is given back at
  // the start of the next step. Long moves (a hand-over to a pipe elsewhere) and a moved object are put in place.
  qr::Rigidbody2D* rb = rigidbody2d.Get();
  const float dt = StepLength();
  const qr::Vector3 here = transform()->position();
  const qr::Vector2 keep = pathMoveArmed_ ? pathKeptVelocity_ : (rb ? rb->velocity() : qr::Vector2{});
  const qr::Vector2 d{target.x - here.x, target.y - here.y};
  if (!rb || !rb->simulated() || rb->bodyType() != qr::RigidbodyType2D::Dynamic || !(dt > 0) ||
      std::abs(target.z - here.z) > 1e-6f || d.x * d.x + d.y * d.y > kLongestPathStep * kLongestPathStep) {
    MoveTo(target);
    return;
  }
  pathKeptVelocity_ = keep;
  pathMoveArmed_ = true;
  rb->SetVelocity({d.x / dt + keep.x, d.y / dt + keep.y});
}

void IdeaBehavior::StartJump(qr::Vector3 v3Start, qr::Vector3 v3End, qr::Vector3 v3BezierPoint,
                             qr::GameObject* bezierObj) {
  SetState(IdeaStates::Jump);
  movementProgress = 0;
  startMovementPoint = v3Start;
  endMovementPoint = v3End;
  bezierMovementPoint = v3BezierPoint;
  bezierObject = bezierObj;
  bezierScaleX = 1;
}

void IdeaBehavior::StartJump(qr::Vector3 v3Start, qr::Vector3 v3End, qr::Vector3 v3BezierPoint,
                             qr::GameObject* bezierObj, float newJumpSpeed) {
  CurrentJumpSpeed = newJumpSpeed;
  StartJump(v3Start, v3End, v3BezierPoint, bezierObj);
}

void IdeaBehavior::JumpStep() {
  if (movementProgress < 1) {
    PathMoveTo(BezierAdvance(CurrentJumpSpeed));
    return;
  }
  // The arc is complete. Onto a trampoline: it bounces, and its trigger throws the idea on.
  if (qr::GameObject* owner = bezierObject.Get())
    if (TrampolineTriggerBehavior* trigger = owner->GetComponent<TrampolineTriggerBehavior>()) {
      if (TrampolineBehavior* trampoline = owner->GetComponentInParent<TrampolineBehavior>())
        trampoline->PlayTrampolineAnimation();
      if (trigger->SetNextJump(this, endMovementPoint)) return;
    }
  StopJump();
}

void IdeaBehavior::OnLanded(const std::vector<qr::Collider2D*>& ground) {
  if (approachesTrampoline()) return;
  if (movementProgress < 0.5f) return;
  for (qr::Collider2D* c : ground) {
    IdeaBehavior* other = c->gameObject()->GetComponent<IdeaBehavior>();
    if (!other || !other->approachesTrampoline()) {
      StopJump();
      return;
    }
  }
}

void IdeaBehavior::StopJump() {
  const qr::Vector3 end = BezierPoint(startMovementPoint, bezierMovementPoint, endMovementPoint, 1);
  const qr::Vector3 before = BezierPoint(startMovementPoint, bezierMovementPoint, endMovementPoint, 0.9f);
  const qr::Vector3 v = (end - before) * 10.0f;
  if (qr::Rigidbody2D* rb = rigidbody2d.Get()) rb->SetVelocity({v.x, v.y});
  bezierScaleX = 1;
  if (CurrentJumpSpeed != JumpSpeed) CurrentJumpSpeed = JumpSpeed;
  SetState(IdeaStates::Walking);
}

void IdeaBehavior::StartConnectionMovement(qr::Vector3 v3Start, qr::Vector3 v3End, qr::Vector3 v3BezierPoint,
                                           qr::GameObject* bezierObj, float newBezierScaleX, float startProgress) {
  SetState(IdeaStates::ConnectionMovement);
  movementProgress = startProgress;
  startMovementPoint = v3Start;
  endMovementPoint = v3End;
  bezierMovementPoint = v3BezierPoint;
  bezierObject = bezierObj;
  bezierScaleX = 2 * newBezierScaleX;
}

void IdeaBehavior::StartConnectionMovement(qr::Vector3 v3Start, qr::Vector3 v3End, qr::Vector3 v3BezierPoint,
                                           qr::GameObject* bezierObj, float newBezierScaleX) {
  if (ownTime_ - lastConnectionMovementStopTime < connectionMovementStartWaitTimeAfterStop) return;
  StartConnectionMovement(v3Start, v3End, v3BezierPoint, bezierObj, newBezierScaleX, 0);
}

void IdeaBehavior::RideStep() {
  qr::GameObject* owner = bezierObject.Get();
  if (!owner) {
    StopConnectionMovement();
    return;
  }
  IRideLine* line = owner->GetComponent<IRideLine>();
  const bool on = line && line->IsActivated();
  if (movementProgress < 1 && on) {
    PathMoveTo(BezierAdvance(ConnectionMoveSpeed));
    return;
  }
  if (line && !on) {
    // Switched off under the idea: the ride ends where it is, with no exit jump.
    StopConnectionMovement();
    return;
  }
  if (line && line->SetNextLine(this, endMovementPoint)) return;
  StopConnectionMovement();
  if (ConnectionMoveJumpOnEnd) {
    const qr::Vector3 p = transform()->position();
    const qr::Vector3 t = p + qr::Vector3(movementDirection, 0, 0);
    StartJump(p, t, TrampolineTriggerBehavior::calcBezierPoint(p, t, ConnectionMoveEndJumpHeight), nullptr);
  }
}

void IdeaBehavior::StopConnectionMovement() {
  bezierScaleX = 1;
  SetState(IdeaStates::Walking);
  if (qr::Rigidbody2D* rb = rigidbody2d.Get()) {
    rb->SetSimulated(true);
    rb->SetGravityScale(1);
    if (!rb->IsAwake()) rb->WakeUp();
  }
  lastConnectionMovementStopTime = ownTime_;
  qr::Vector3 p = transform()->position();
  p.x += movementDirection * MovementSpeed * StepLength();
  MoveTo(p);
}

void IdeaBehavior::StartPipeMovement(qr::Vector3 v3Start, qr::Vector3 v3End, qr::GameObject* bezierObj,
                                     int newMoveIndex, float newBezierScaleX, bool isTurboPump) {
  SetState(IdeaStates::PipeMovement);
  movementProgress = 0;
  startMovementPoint = v3Start;
  endMovementPoint = v3End;
  bezierObject = bezierObj;
  bezierScaleX = 2 * newBezierScaleX;
  movementIndex = newMoveIndex;
  isTurboPipe = isTurboPump;
  SetAnimatorBool("isTurboOut", isTurboPump);
}

void IdeaBehavior::StopPipeMovement() {
  movementIndex = 0;
  bezierScaleX = 1;
  SetState(IdeaStates::LedgeJump);
}

void IdeaBehavior::PipeStep() {
  qr::GameObject* owner = bezierObject.Get();
  if (!owner) {
    EndPipeTrip(nullptr, false);
    return;
  }
  PipeBehavior* pipe = owner->GetComponent<PipeBehavior>();
  const bool on = pipe && pipe->IsActivated();
  if (movementProgress < 1 && on) {
    PathMoveTo(StraightAdvance(isTurboPipe ? PipeMovementTurboSpeed : PipeMovementSpeed));
    return;
  }
  if (pipe && !on) {
    EndPipeTrip(pipe, false);
    return;
  }
  if (pipe && pipe->SetNextLine(this, movementIndex)) return;
  EndPipeTrip(pipe, true);
}

void IdeaBehavior::EndPipeTrip(PipeBehavior* pipe, bool allowExitJump) {
  movementIndex = 0;
  bezierScaleX = 1;
  SetState(IdeaStates::LedgeJump);
  // The turbo look and speed of the exit come from the trip (the pipe that handed the idea on), whether the exit
  // jumps at all from the pipe it leaves.
  if (allowExitJump && pipe && (pipe->IsTurboPipe || PipeMoveNormalJumpOnEnd)) {
    const qr::Vector3 p = transform()->position();
    const qr::Vector3 t = p + pipe->exitVector;
    CurrentJumpSpeed = isTurboPipe ? PipeMovementTurboSpeed : PipeMovementSpeed;
    StartJump(p, t, TrampolineTriggerBehavior::calcBezierPoint(p, t, ConnectionMoveEndJumpHeight), nullptr);
  }
}

}  // namespace quill
