#pragma once

#include <cstdint>
#include <vector>

#include "runtime/Component.h"
#include "runtime/Math.h"

class b2Body;
class b2Fixture;

namespace qr {

class PhysicsWorld;
class Rigidbody2D;

// The result of a signed-distance test between two colliders.
struct ColliderDistance2D {
  bool isValid = false;  // false when either collider is not in the world (disabled, inactive, destroyed, no shape)
  // World units: positive when apart, negative by the depth of the overlap when overlapping, 0 when touching.
  float distance = 0;
  bool isOverlapped() const { return isValid && distance < 0; }
  // The closest points (apart) or the deepest points (overlapping), and the unit direction from A to B along
  // which the distance is measured.
  Vector2 pointA, pointB, normal;
};

// What a collider's outline is, in its object's local space (offset applied, before the transform).
struct ColliderGeometry {
  enum class Kind { None, Circle, Polygon, Chain };
  Kind kind = Kind::None;
  std::vector<Vector2> points;  // polygon corners (any winding, convex or not) or chain points
  Vector2 center;               // circle centre
  float radius = 0;             // circle radius
};

// The base of every collider. Colliders are in the world while they are enabled and their object is active; they
// belong to the nearest Rigidbody2D on their object or an ancestor, or, without one, stand still where their
// transform puts them. The transform's scale (the whole chain of it) applies to the shape.
//
// The physics layer is the object's layer; the project's collision matrix and Physics2D::IgnoreCollision decide
// which pairs touch. A trigger collider (isTrigger) pushes nothing: it reports OnTriggerEnter2D / Stay / Exit to the
// components of both objects instead (see docs/physics.md for when and in which order).
class Collider2D : public Component {
 public:
  bool isTrigger() const { return isTrigger_; }
  void SetIsTrigger(bool value);
  // Shift of the shape in the object's local space (scaled with it).
  Vector2 offset() const { return offset_; }
  void SetOffset(Vector2 offset);
  // Surface material: friction 0..1 (default 0.4) and bounciness 0..1 (default 0).
  float friction() const { return friction_; }
  void SetFriction(float value);
  float bounciness() const { return bounciness_; }
  void SetBounciness(float value);

  // The tight world-space bounding box of the shape as it stands now (not fattened, not swept). A collider that
  // is not in the world reports a zero-size box at its transform's position.
  Bounds bounds() const;
  // The body this collider belongs to, or none for a standing collider.
  Rigidbody2D* attachedRigidbody() const;
  // In the world: enabled, active and with a valid shape (its body may still be not simulated).
  bool isInWorld() const { return !fixtures_.empty(); }

  // Signed distance to another collider (see ColliderDistance2D). Works on bodies that are not simulated too.
  ColliderDistance2D Distance(const Collider2D& other) const;
  // Whether a world point lies inside (or on) the shape.
  bool OverlapPoint(Vector2 point) const;

  // The shape in local space; each collider kind describes its own.
  virtual ColliderGeometry Geometry() const = 0;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 protected:
  // Kinds call this when a shape setting changes; the world rebuilds the shape before the next query or step.
  void ShapeChanged();

 private:
  friend class PhysicsWorld;
  friend class Rigidbody2D;

  bool isTrigger_ = false;
  Vector2 offset_;
  float friction_ = 0.4f;
  float bounciness_ = 0;

  PhysicsWorld* world_ = nullptr;
  size_t worldSlot_ = 0;         // its place in the world's list of colliders
  uint64_t id_ = 0;              // creation order in the world; orders queries and trigger calls
  Rigidbody2D* body_ = nullptr;  // the owning Rigidbody2D, or none
  b2Body* b2body_ = nullptr;     // the owner's Box2D body, or this collider's own static one
  std::vector<b2Fixture*> fixtures_;
  int layer_ = 0;                // the layer the fixtures were filtered with
  uint32_t group_ = 0;           // the collision group it joined (see PhysicsWorld::JoinCollisionGroup), or 0
  uint32_t groupOrder_ = 0;      // when it joined: later members have higher numbers
  bool ignoresEarlier_ = false;  // it touches no member of its group that joined before it
  uint32_t firstSource_ = 0;     // the world's query sources of this collider's shapes, while the index holds them
  uint32_t sourceCount_ = 0;
  bool dirty_ = false;           // shape must be rebuilt
  bool queuedDirty_ = false;
  bool warnedShape_ = false;
};

}  // namespace qr
