#pragma once

#include <vector>

#include "runtime/Component.h"
#include "runtime/Math.h"

class b2Body;

namespace qr {

class Collider2D;
class PhysicsWorld;

enum class RigidbodyType2D { Dynamic = 0, Kinematic = 1, Static = 2 };

// A physics body. It carries the colliders of its own object and of every descendant that has no body of its own.
// Units: world units, seconds, kilograms; angles in degrees. Authored values are kept until the body joins the
// world (its first enable) and applied then, so data and code may set them in any order.
//
// Dynamic bodies are moved by the world and write their pose back to the transform after each step; kinematic
// and static bodies follow their transform. Any body whose transform is moved by code is teleported there before
// the next query or step.
class Rigidbody2D final : public Component {
 public:
  RigidbodyType2D bodyType() const { return bodyType_; }
  void SetBodyType(RigidbodyType2D type);
  bool isKinematic() const { return bodyType_ == RigidbodyType2D::Kinematic; }

  // Linear velocity in units per second; angular velocity in degrees per second (counter-clockwise positive).
  Vector2 velocity() const;
  void SetVelocity(Vector2 v);
  float angularVelocity() const;
  void SetAngularVelocity(float degreesPerSecond);

  // Multiplies the project's gravity for this body (1 = full gravity, 0 = none).
  float gravityScale() const { return gravityScale_; }
  void SetGravityScale(float scale);
  // Kilograms, > 0 (default 1), whatever the size of the colliders.
  float mass() const { return mass_; }
  void SetMass(float kilograms);
  // Velocity damping per second (0 = none).
  float drag() const { return drag_; }
  void SetDrag(float drag);
  float angularDrag() const { return angularDrag_; }
  void SetAngularDrag(float drag);
  bool freezeRotation() const { return freezeRotation_; }
  void SetFreezeRotation(bool freeze);
  // Whether the world may put the body to sleep when it comes to rest (default true).
  bool sleepingAllowed() const { return sleepingAllowed_; }
  void SetSleepingAllowed(bool allowed);

  // A body that is not simulated takes no part in the world: it leaves every trigger and contact it was in (the
  // exits are raised after the next step), no query finds its colliders, and it neither moves nor falls. Simulated
  // again, it enters whatever it overlaps anew. A disabled Rigidbody2D component counts as not simulated.
  bool simulated() const { return simulated_; }
  void SetSimulated(bool value);

  // A force in newtons at the centre of mass, acting over the coming step only (a velocity change of
  // force x step / mass). Wakes the body.
  void AddForce(Vector2 force);

  // A sleeping body keeps its contacts but does not move until woken (a velocity change or a force wakes it).
  // Putting a body to sleep zeroes its velocity.
  void Sleep();
  void WakeUp();
  bool IsAwake() const;
  bool IsSleeping() const { return !IsAwake(); }

  // The body's world pose as the physics world has it.
  Vector2 position() const;
  float rotation() const;  // degrees

  // The colliders the body carries at the moment, in attachment order.
  std::vector<Collider2D*> attachedColliders() const;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class PhysicsWorld;
  friend class Collider2D;
  bool ActiveInWorld() const { return simulated_ && isActiveAndEnabled(); }
  void ApplyFlags();
  void ApplyMass();

  RigidbodyType2D bodyType_ = RigidbodyType2D::Dynamic;
  float gravityScale_ = 1;
  float mass_ = 1;
  float drag_ = 0;
  float angularDrag_ = 0.05f;
  bool freezeRotation_ = false;
  bool sleepingAllowed_ = true;
  bool simulated_ = true;
  Vector2 velocity_;          // kept while there is no Box2D body yet
  float angularVelocity_ = 0;  // degrees per second, idem

  PhysicsWorld* world_ = nullptr;
  size_t worldSlot_ = 0;  // its place in the world's list of bodies
  b2Body* body_ = nullptr;
  std::vector<Collider2D*> colliders_;
  Vector2 lastPosition_;  // the pose last written to (or read from) the transform
  float lastAngle_ = 0;   // radians
  Vector3 lastScale_{1, 1, 1};
};

}  // namespace qr
