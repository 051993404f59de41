/*
 * Holds a body's settings in fields and passes them on to a Box2D body, requested from
 * PhysicsWorld in Awake and again in OnEnable. Setters store the value first, so one called before
 * the body exists is not lost; forces and sleep calls are. Once there is a body, velocity and pose
 * are read from it, because stepping changes them there. Disabling keeps the body and only
 * switches it off; destruction hands it to the world.
 */
#include "runtime/physics/Rigidbody2D.h"

#include <box2d/box2d.h>

#include "runtime/Engine.h"
#include "runtime/physics/Collider2D.h"
#include "runtime/physics/PhysicsWorld.h"

namespace qr {

void Rigidbody2D::SetBodyType(RigidbodyType2D type) {
  if (type == bodyType_) return;
  bodyType_ = type;
  if (!body_) return;
  body_->SetType(type == RigidbodyType2D::Dynamic     ? b2_dynamicBody
                 : type == RigidbodyType2D::Kinematic ? b2_kinematicBody
                                                      : b2_staticBody);
  world_->BodyChanged();
  // Box2D recomputes mass from the fixtures on a type change, so the authored mass must be put
  // back.
  ApplyMass();
}

Vector2 Rigidbody2D::velocity() const {
  if (!body_) return velocity_;
  b2Vec2 v = body_->GetLinearVelocity();
  return {v.x, v.y};
}

void Rigidbody2D::SetVelocity(Vector2 v) {
  velocity_ = v;
  if (body_) body_->SetLinearVelocity({v.x, v.y});
}

float Rigidbody2D::angularVelocity() const {
  return body_ ? body_->GetAngularVelocity() * kRad2Deg : angularVelocity_;
}

// Degrees outside, radians in Box2D: 90 is passed on as about 1.571.
void Rigidbody2D::SetAngularVelocity(float degreesPerSecond) {
  angularVelocity_ = degreesPerSecond;
  if (body_) body_->SetAngularVelocity(degreesPerSecond * kDeg2Rad);
}

void Rigidbody2D::SetGravityScale(float scale) {
  gravityScale_ = scale;
  if (body_) body_->SetGravityScale(scale);
}

void Rigidbody2D::SetMass(float kilograms) {
  // The negated test also turns away NaN; the previous mass then stays.
  if (!(kilograms > 0)) return;
  mass_ = kilograms;
  ApplyMass();
}

void Rigidbody2D::SetDrag(float drag) {
  drag_ = drag < 0 ? 0 : drag;
  if (body_) body_->SetLinearDamping(drag_);
}

void Rigidbody2D::SetAngularDrag(float drag) {
  angularDrag_ = drag < 0 ? 0 : drag;
  if (body_) body_->SetAngularDamping(angularDrag_);
}

void Rigidbody2D::SetFreezeRotation(bool freeze) {
  freezeRotation_ = freeze;
  if (body_) {
    body_->SetFixedRotation(freeze);
    // Changing fixed rotation makes Box2D recompute the mass too.
    ApplyMass();
  }
}

void Rigidbody2D::SetSleepingAllowed(bool allowed) {
  sleepingAllowed_ = allowed;
  if (body_) body_->SetSleepingAllowed(allowed);
}

void Rigidbody2D::SetSimulated(bool value) {
  if (simulated_ == value) return;
  simulated_ = value;
  ApplyFlags();
}

void Rigidbody2D::AddForce(Vector2 force) {
  if (body_) body_->ApplyForceToCenter({force.x, force.y}, true);
}

void Rigidbody2D::Sleep() {
  if (body_) body_->SetAwake(false);
}

void Rigidbody2D::WakeUp() {
  if (body_) body_->SetAwake(true);
}

bool Rigidbody2D::IsAwake() const { return body_ ? body_->IsAwake() : true; }

Vector2 Rigidbody2D::position() const {
  if (!body_) {
    Vector3 p = transform()->position();
    return {p.x, p.y};
  }
  b2Vec2 p = body_->GetPosition();
  return {p.x, p.y};
}

float Rigidbody2D::rotation() const {
  return body_ ? body_->GetAngle() * kRad2Deg : transform()->rotation().ZDegrees();
}

std::vector<Collider2D*> Rigidbody2D::attachedColliders() const { return colliders_; }

void Rigidbody2D::Awake() {
  if (auto* w = engine().GetSystem<PhysicsWorld>()) w->EnsureBody(this);
}

void Rigidbody2D::OnEnable() {
  if (auto* w = engine().GetSystem<PhysicsWorld>()) w->EnsureBody(this);
  ApplyFlags();
}

void Rigidbody2D::OnDisable() { ApplyFlags(); }

void Rigidbody2D::OnDestroy() {
  if (world_) world_->DestroyBody(this);
}

void Rigidbody2D::ApplyFlags() {
  if (!body_) return;
  bool on = ActiveInWorld();
  // Only a real switch reaches Box2D and is reported to the world.
  if (body_->IsEnabled() == on) return;
  body_->SetEnabled(on);
  world_->BodyChanged();
}

// Starts from the mass data Box2D derives from the fixtures, then scales inertia with the mass:
// derived mass 4 and inertia 6 with mass_ 2 give inertia 3. The centre of mass stays where the
// shapes put it.
void Rigidbody2D::ApplyMass() {
  if (!body_ || bodyType_ != RigidbodyType2D::Dynamic) return;
  body_->ResetMassData();
  b2MassData md;
  body_->GetMassData(&md);
  float computed = 0;
  // Counts fixtures with positive density; it is not a mass.
  for (b2Fixture* f = body_->GetFixtureList(); f; f = f->GetNext()) computed += f->GetDensity() > 0 ? 1 : 0;
  if (computed > 0 && md.mass > 0) {
    md.I *= mass_ / md.mass;
  } else {
    // No fixture gives a usable mass: centre on the body's origin, and zero inertia means torque
    // cannot turn it.
    md.center.SetZero();
    md.I = 0;
  }
  md.mass = mass_;
  body_->SetMassData(&md);
}

}  // namespace qr
