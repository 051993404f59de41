/*
 * Passes a collider's settings and life cycle on to the PhysicsWorld. A null world_ means it is
 * not registered there, and setters then just store their value. Shape changes are queued through
 * MarkDirty, while friction and bounciness go straight to the existing fixtures without a rebuild.
 */
#include "runtime/physics/Collider2D.h"

#include <box2d/box2d.h>

#include "runtime/Engine.h"
#include "runtime/physics/PhysicsWorld.h"
#include "runtime/physics/Rigidbody2D.h"

namespace qr {

void Collider2D::SetIsTrigger(bool value) {
  if (isTrigger_ == value) return;
  isTrigger_ = value;
  ShapeChanged();
}

void Collider2D::SetOffset(Vector2 offset) {
  offset_ = offset;
  ShapeChanged();
}

void Collider2D::SetFriction(float value) {
  friction_ = value < 0 ? 0 : value;
  // Box2D stores the mixed friction in a contact when the contact is made, so existing contacts
  // keep their old value.
  for (b2Fixture* f : fixtures_) f->SetFriction(friction_);
}

void Collider2D::SetBounciness(float value) {
  bounciness_ = std::clamp(value, 0.0f, 1.0f);
  for (b2Fixture* f : fixtures_) f->SetRestitution(bounciness_);
}

void Collider2D::ShapeChanged() {
  if (world_) world_->MarkDirty(this);
}

Bounds Collider2D::bounds() const {
  if (!world_) {
    Vector3 p = transform()->position();
    return {{p.x, p.y}, {}};
  }
  return world_->BoundsOf(*this);
}

Rigidbody2D* Collider2D::attachedRigidbody() const { return body_; }

ColliderDistance2D Collider2D::Distance(const Collider2D& other) const {
  if (!world_) return {};
  return world_->Distance(*this, other);
}

bool Collider2D::OverlapPoint(Vector2 point) const { return world_ && world_->ContainsPoint(*this, point); }

void Collider2D::OnEnable() {
  if (auto* w = engine().GetSystem<PhysicsWorld>()) w->AddCollider(this);
}

void Collider2D::OnDisable() {
  if (world_) world_->RemoveCollider(this);
}

void Collider2D::OnDestroy() {
  // Pair rules can outlive the stay in the world, so a collider destroyed while out of it must
  // have them dropped through the engine's system.
  if (world_) world_->RemoveCollider(this);
  else if (auto* w = engine().GetSystem<PhysicsWorld>()) w->ForgetPairRules(this);  // ignored while switched off
}

}  // namespace qr
