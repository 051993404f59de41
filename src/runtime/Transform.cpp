/*
 * Resolves poses through a parent chain. A transform stores only local values; its world map is
 * composed on demand, parent first, and kept until something here or above changes. The local
 * setters and SetParent end in MarkChanged, which drops the maps of the whole subtree, renews
 * their stamps and may notify the watch, while a pose from physics goes through MarkSynced and
 * leaves the changed flags clear. z takes no part in the 2D map and is summed along the chain.
 */
#include "runtime/Transform.h"

#include <algorithm>
#include <cmath>

#include "runtime/Engine.h"
#include "runtime/GameObject.h"
#include "runtime/Scene.h"

namespace qr {

Transform::Affine Transform::LocalToWorld() const {
  if (worldKnown_) return world_;
  // Most objects are not turned; skipping the trigonometry for them keeps deep hierarchies cheap to resolve.
  float c = 1, s = 0;
  if (localRotation_.z != 0) {
    float r = localRotation_.ZRadians();
    c = std::cos(r);
    s = std::sin(r);
  }
  // Scale is applied before rotation. A quarter turn with scale (2, 1) gives a = 0, b = 2, c = -1,
  // d = 0, so local (1, 0) lands on (0, 2) before the translation.
  Affine m{c * localScale_.x, s * localScale_.x, -s * localScale_.y, c * localScale_.y, localPosition_.x,
           localPosition_.y};
  if (parent_) {
    Affine p = parent_->LocalToWorld();
    // Parent map times local map: a point goes through the local map first, then the parent's.
    m = {p.a * m.a + p.c * m.b,         p.b * m.a + p.d * m.b,         p.a * m.c + p.c * m.d,
         p.b * m.c + p.d * m.d,         p.a * m.tx + p.c * m.ty + p.tx, p.b * m.tx + p.d * m.ty + p.ty};
  }
  world_ = m;
  worldKnown_ = true;
  return m;
}

Transform::~Transform() {
  if (watch_) watch_->TransformGone(*this);
}

void Transform::FlagChanged() {
  // The watch hears only the first change; it is not told again until the flag has been cleared.
  if (hasChanged) return;
  hasChanged = true;
  if (watch_) watch_->TransformMoved(*this);
}

void Transform::MarkChanged() {
  FlagChanged();
  worldKnown_ = false;
  worldStamp_ = NextWorldStamp();
  ++changeSerial;
  // The walk does not stop at children already flagged, because their maps may have been worked
  // out again since.
  for (Transform* c : children_) c->MarkChanged();
}

void Transform::MarkSynced() {
  hasChanged = false;
  worldKnown_ = false;
  worldStamp_ = NextWorldStamp();
  for (Transform* c : children_) c->MarkSynced();
}

void Transform::ForgetWorld() {
  worldKnown_ = false;
  worldStamp_ = NextWorldStamp();
  for (Transform* c : children_) c->ForgetWorld();
}

void Transform::SetPoseFromPhysics(Vector3 p, const Quaternion* rotation) {
  if (parent_) {
    Vector3 local = parent_->InverseTransformPoint(p);
    float z = p.z;
    // z is undone by subtraction: a world z of 5 under ancestors with local z 1 and 2 leaves 2.
    for (Transform* q = parent_; q; q = q->parent_) z -= q->localPosition_.z;
    localPosition_ = {local.x, local.y, z};
  } else {
    localPosition_ = p;
  }
  // World rotation is parent times local, so the parent's inverse goes on the left.
  if (rotation) localRotation_ = parent_ ? parent_->rotation().Inverse() * *rotation : *rotation;
  // Still a change for anything that compares serials; only the flags the sync would clear stay clear.
  ++changeSerial;
  MarkSynced();
}

void Transform::SetLocalPosition(Vector3 p) {
  localPosition_ = p;
  MarkChanged();
}
void Transform::SetLocalRotation(Quaternion q) {
  localRotation_ = q;
  MarkChanged();
}
void Transform::SetLocalScale(Vector3 s) {
  localScale_ = s;
  MarkChanged();
}

Vector3 Transform::position() const {
  Affine m = LocalToWorld();
  float z = localPosition_.z;
  for (Transform* p = parent_; p; p = p->parent_) z += p->localPosition_.z;
  return {m.tx, m.ty, z};
}

Quaternion Transform::rotation() const {
  Quaternion q = localRotation_;
  for (Transform* p = parent_; p; p = p->parent_) q = p->localRotation_ * q;
  return q;
}

Vector3 Transform::lossyScale() const {
  Vector3 s = localScale_;
  for (Transform* p = parent_; p; p = p->parent_) s = Vector3::Scale(p->localScale_, s);
  return s;
}

void Transform::SetPosition(Vector3 p) {
  if (!parent_) {
    SetLocalPosition(p);
    return;
  }
  Vector3 local = parent_->InverseTransformPoint(p);
  float z = p.z;
  for (Transform* q = parent_; q; q = q->parent_) z -= q->localPosition_.z;
  SetLocalPosition({local.x, local.y, z});
}

void Transform::SetRotation(Quaternion q) {
  SetLocalRotation(parent_ ? parent_->rotation().Inverse() * q : q);
}

Vector3 Transform::TransformPoint(Vector3 p) const {
  Affine m = LocalToWorld();
  return {m.a * p.x + m.c * p.y + m.tx, m.b * p.x + m.d * p.y + m.ty, p.z + position().z};
}

Vector3 Transform::InverseTransformPoint(Vector3 p) const {
  Affine m = LocalToWorld();
  float det = m.a * m.d - m.b * m.c;
  // A map flattened by a zero scale has no inverse; a default vector is returned instead of
  // dividing by nearly 0.
  if (std::abs(det) < 1e-12f) return {};
  float x = p.x - m.tx, y = p.y - m.ty;
  return {(m.d * x - m.c * y) / det, (-m.b * x + m.a * y) / det, p.z - position().z};
}

Vector3 Transform::TransformDirection(Vector3 v) const { return rotation().Rotate(v); }

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  // Refusing itself and its own descendants keeps the chain free of cycles, on which the parent
  // walks would never end.
  if (parent == parent_ || parent == this || (parent && parent->IsChildOf(this))) return;
  // The world pose must be read before parent_ changes, as it is derived through the old chain.
  Vector3 worldPos = position();
  Quaternion worldRot = rotation();
  GameObject* go = gameObject();
  Scene* scene = go->scene();
  if (parent_) {
    std::erase(parent_->children_, this);
  } else if (scene) {
    std::erase(scene->roots_, go);
  }
  parent_ = parent;
  if (parent_) {
    parent_->children_.push_back(this);
    // A child lives in its parent's scene (a child of a surviving object survives too).
    go->scene_ = parent_->gameObject()->scene_;
  } else if (go->scene_) {
    go->scene_->roots_.push_back(go);
  }
  if (worldPositionStays) {
    // Scale is not preserved: the local scale stays, so the world scale follows the new parent.
    SetPosition(worldPos);
    SetRotation(worldRot);
  }
  // Needed also when the world pose is not kept, since the same local values now give another
  // world pose.
  MarkChanged();
  if (go->placed_) go->RefreshActive(parent_ ? parent_->gameObject()->activeInHierarchy() : true);
}

Transform* Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return t;
}

bool Transform::IsChildOf(const Transform* ancestor) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == ancestor) return true;
  return false;
}

Transform* Transform::Find(std::string_view name) const {
  for (Transform* c : children_)
    if (c->gameObject()->name() == name) return c;
  return nullptr;
}

}  // namespace qr
