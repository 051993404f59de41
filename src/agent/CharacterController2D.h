#pragma once

#include <memory>
#include <vector>

#include "runtime/ActionList.h"
#include "runtime/Component.h"
#include "runtime/Event.h"
#include "runtime/Handle.h"
#include "runtime/Math.h"
#include "runtime/ProjectSettings.h"

namespace qr {
class Collider2D;
class PhysicsWorld;
class Rigidbody2D;
}  // namespace qr

namespace quill {

// An event with one boolean argument. Code listens through `listeners`; data binds operation calls in `calls`
// (an operation taking a bool receives the raised value, any other keeps the argument written in data).
struct BoolEvent {
  qr::Event<bool> listeners;
  qr::ActionList calls;
  void Invoke(bool value);
};

// The physics movement of a walking character: ground check, landing report, smoothed horizontal movement with
// crouching and air control, jumping, climbing and facing. It drives the Rigidbody2D and reads the collider of its
// own object; it knows nothing of what walks.
class CharacterController2D final : public qr::Component {
 public:
  // ---- settings ----
  float m_JumpForce = 400;            // upward force of a jump, newtons for one fixed step
  float m_CrouchSpeed = 0.36f;        // factor on the movement while crouching
  float m_MovementSmoothing = 0.05f;  // seconds to smooth the horizontal velocity over
  bool m_AirControl = false;          // steering while not grounded
  qr::LayerMask m_WhatIsGround;       // layers that count as ground and as ceiling
  qr::Ref<qr::Transform> m_GroundCheck;
  qr::Ref<qr::Transform> m_CeilingCheck;
  qr::Ref<qr::Collider2D> m_CrouchDisableCollider;  // may be none

  static constexpr float k_GroundedRadius = 0.1f;  // height of the ground probe box
  static constexpr float k_CeilingRadius = 0.1f;   // radius of the ceiling probe circle

  // Raised in the step the body lands, with every ground collider touched in that step.
  qr::Event<const std::vector<qr::Collider2D*>&> OnLandEvent;
  // Raised with true when crouching starts and false when it ends; made at creation when data gives none.
  std::shared_ptr<BoolEvent> OnCrouchEvent;

  // Jump force captured at creation (when data leaves it 0), the target of ResetJumpForce.
  float originalJumpForce = 0;

  bool isGrounded() const { return m_Grounded; }
  bool facingRight() const { return m_FacingRight; }

  // One fixed step of horizontal movement: ten times `move` is the target horizontal velocity.
  void Move(float move, bool crouch, bool jump);
  // Straight up or down at five times `move` units per second; the horizontal velocity becomes 0.
  void Climb(float move);
  void ScaleJumpForce(float value);
  void SetJumpForce(float value);
  void ResetJumpForce();

  void Awake() override;
  void FixedUpdate() override;

  // Critically damped smoothing toward `target` (Game Programming Gems 4, 1.10), no speed limit; `velocity` is the
  // running state. Public so that tests and benchmarks use the very same arithmetic.
  static qr::Vector3 SmoothDamp(qr::Vector3 current, qr::Vector3 target, qr::Vector3& velocity, float smoothTime,
                                float deltaTime);

 private:
  void GroundCheck();
  void Flip();

  bool m_Grounded = false;
  qr::Ref<qr::Rigidbody2D> m_Rigidbody2D;
  qr::Ref<qr::Collider2D> m_AttachedCollider;
  bool m_FacingRight = true;
  qr::Vector3 m_Velocity;
  bool m_wasCrouching = false;
  bool warnedGroundCheck_ = false;
  std::vector<qr::Collider2D*> found_;  // reused by the probes
  qr::PhysicsWorld* world_ = nullptr;   // lives as long as the engine, so as long as this component
};

}  // namespace quill

namespace qr {
QR_DECLARE_CODEC(quill::BoolEvent)
}  // namespace qr
