/*
 * Turns walk, crouch and jump requests into velocity and force on the object's Rigidbody2D. Each
 * fixed step GroundCheck renews m_Grounded and reports a landing; Move, called from outside, reads
 * that flag to decide whether it may steer and jump. Awake must run first, since it fetches the
 * body, the collider and the physics world.
 */
#include "agent/CharacterController2D.h"

#include <algorithm>

#include "runtime/Engine.h"
#include "runtime/GameObject.h"
#include "runtime/Log.h"
#include "runtime/physics/Collider2D.h"
#include "runtime/physics/Physics2D.h"
#include "runtime/physics/PhysicsWorld.h"
#include "runtime/physics/Rigidbody2D.h"

namespace quill {

using qr::Vector2;
using qr::Vector3;

void BoolEvent::Invoke(bool value) {
  listeners.Invoke(value);
  // The code listeners have run by now. A call whose target is gone or whose operation is null is
  // skipped, and the rest still run.
  for (const auto& call : calls.calls) {
    qr::Component* target = call.target.Get();
    if (!target || !call.operation) continue;
    qr::OpArg arg = call.operation->arg == qr::ArgKind::Bool ? qr::OpArg(value) : call.argument;
    qr::CallOperation(*target, *call.operation, arg);
  }
}

void CharacterController2D::Awake() {
  m_Rigidbody2D = GetComponent<qr::Rigidbody2D>();
  m_AttachedCollider = GetComponent<qr::Collider2D>();
  if (!OnCrouchEvent) OnCrouchEvent = std::make_shared<BoolEvent>();
  // 0 means that data gave no reset value. From 400, ScaleJumpForce(1.5) gives 600 and
  // ResetJumpForce goes back to 400.
  if (originalJumpForce == 0) originalJumpForce = m_JumpForce;
  world_ = engine().GetSystem<qr::PhysicsWorld>();
}

void CharacterController2D::FixedUpdate() { GroundCheck(); }

void CharacterController2D::GroundCheck() {
  bool wasGrounded = m_Grounded;
  m_Grounded = false;
  qr::Transform* probe = m_GroundCheck.Get();
  qr::Collider2D* own = m_AttachedCollider.Get();
  if (!probe || !own) {
    if (!warnedGroundCheck_) {
      warnedGroundCheck_ = true;
      qr::Log::Warning("CharacterController2D on '" + gameObject()->name() + "' has no " +
                       (probe ? "collider" : "m_GroundCheck") + "; it never counts as grounded.");
    }
    return;
  }
  Vector2 e = own->bounds().extents;
  Vector3 p = probe->position();
  if (!world_) return;
  world_->OverlapBox({p.x, p.y}, {e.x, k_GroundedRadius}, 0, m_WhatIsGround, found_);
  // Kept apart from found_, which a listener that calls Move could refill while the list is being
  // read.
  std::vector<qr::Collider2D*> landed;
  for (qr::Collider2D* c : found_) {
    if (c->gameObject() == gameObject()) continue;
    m_Grounded = true;
    if (!wasGrounded) landed.push_back(c);
  }
  if (!landed.empty() && OnLandEvent.HasListeners()) OnLandEvent.Invoke(landed);
}

void CharacterController2D::Move(float move, bool crouch, bool jump) {
  if (!crouch && m_CeilingCheck) {
    Vector3 p = m_CeilingCheck->position();
    if (world_) {
      world_->OverlapCircle({p.x, p.y}, k_CeilingRadius, m_WhatIsGround, found_);
      if (!found_.empty()) crouch = true;
    }
  }
  qr::Rigidbody2D* body = m_Rigidbody2D.Get();
  // In the air without m_AirControl this block is skipped: horizontal velocity, crouch state and
  // facing stay as they were.
  if (m_Grounded || m_AirControl) {
    if (crouch) {
      if (!m_wasCrouching) {
        m_wasCrouching = true;
        if (OnCrouchEvent) OnCrouchEvent->Invoke(true);
      }
      move *= m_CrouchSpeed;
      if (m_CrouchDisableCollider) m_CrouchDisableCollider->SetEnabled(false);
    } else {
      if (m_CrouchDisableCollider) m_CrouchDisableCollider->SetEnabled(true);
      if (m_wasCrouching) {
        m_wasCrouching = false;
        if (OnCrouchEvent) OnCrouchEvent->Invoke(false);
      }
    }
    if (body) {
      Vector2 v = body->velocity();
      // With the default crouch factor, a move of 0.5 aims at 5 units per second upright and 1.8
      // crouching. Keeping v.y as its own target leaves falls and jumps unsmoothed.
      Vector3 target{move * 10.0f, v.y, 0};
      Vector3 r = SmoothDamp({v.x, v.y, 0}, target, m_Velocity, m_MovementSmoothing, engine().time().FixedDeltaTime());
      body->SetVelocity({r.x, r.y});
    }
    if (move > 0 && !m_FacingRight) Flip();
    else if (move < 0 && m_FacingRight) Flip();
  }
  if (m_Grounded && jump) {
    // Cleared at once, so a second Move before the next ground check cannot jump again.
    m_Grounded = false;
    if (body) body->AddForce({0, m_JumpForce});
  }
}

void CharacterController2D::Climb(float move) {
  if (qr::Rigidbody2D* body = m_Rigidbody2D.Get()) body->SetVelocity({0, move * 10.0f * 0.5f});
}

void CharacterController2D::Flip() {
  m_FacingRight = !m_FacingRight;
  Vector3 s = transform()->localScale();
  s.x *= -1;
  transform()->SetLocalScale(s);
}

void CharacterController2D::ScaleJumpForce(float value) {
  if (value != 0) m_JumpForce *= value;
}

void CharacterController2D::SetJumpForce(float value) {
  if (value != 0) m_JumpForce = value;
}

void CharacterController2D::ResetJumpForce() { m_JumpForce = originalJumpForce; }

// From rest at 0 toward 10, with 0.05 s smoothing and a 0.02 s step, omega is 40, x is 0.8 and k
// about 0.449; the result is about 1.92 and the velocity about 144.
Vector3 CharacterController2D::SmoothDamp(Vector3 current, Vector3 target, Vector3& velocity, float smoothTime,
                                          float deltaTime) {
  float T = std::max(0.0001f, smoothTime);
  float omega = 2.0f / T;
  float x = omega * deltaTime;
  float k = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  Vector3 delta = current - target;
  Vector3 a = (velocity + delta * omega) * deltaTime;
  velocity = (velocity - a * omega) * k;
  Vector3 r = target + (delta + a) * k;
  // A positive product means the result has passed the target: it is put on the target and the
  // velocity becomes 0.
  if (Vector3::Dot(target - current, r - target) > 0) {
    r = target;
    velocity = deltaTime > 0 ? (r - target) / deltaTime : Vector3{};
  }
  return r;
}

}  // namespace quill

namespace qr {

namespace {
// Data supplies only the bound calls; listeners are left for code to add.
void ToBoolEvent(const ActionList& calls, quill::BoolEvent& e) { e.calls = calls; }
}  // namespace

const ValueCodec& CodecFor<quill::BoolEvent>::Get() { return WrappedCodec<quill::BoolEvent, ActionList, &ToBoolEvent>(); }

}  // namespace qr
