#pragma once

#include <vector>

#include "runtime/Component.h"
#include "runtime/Math.h"

namespace qr {

class Transform;

// Told when a watched transform's pose first changes after it was last synced (hasChanged set), and when the
// transform goes: physics keeps Box2D's bodies in step with the transforms it watches, visiting only those that
// moved instead of all of them at every query.
class TransformWatch {
 public:
  virtual void TransformMoved(Transform& t) = 0;
  virtual void TransformGone(Transform& t) = 0;

 protected:
  ~TransformWatch() = default;
};

// Position, rotation (about z) and scale relative to the parent; the world values are derived. Every object has
// exactly one, created with it; it cannot be removed or disabled.
class Transform final : public Component {
 public:
  Vector3 localPosition() const { return localPosition_; }
  Quaternion localRotation() const { return localRotation_; }
  Vector3 localScale() const { return localScale_; }
  void SetLocalPosition(Vector3 p);
  void SetLocalRotation(Quaternion q);
  void SetLocalScale(Vector3 s);

  Vector3 position() const;
  Quaternion rotation() const;
  // The world scale, ignoring the skew a rotated parent with non-uniform scale would give.
  Vector3 lossyScale() const;
  void SetPosition(Vector3 p);
  void SetRotation(Quaternion q);

  Vector3 TransformPoint(Vector3 local) const;
  Vector3 InverseTransformPoint(Vector3 world) const;
  Vector3 TransformDirection(Vector3 local) const;

  Transform* parent() const { return parent_; }
  // worldPositionStays keeps the world position (and rotation) as they were, as when re-parenting in an editor.
  void SetParent(Transform* parent, bool worldPositionStays = true);
  const std::vector<Transform*>& children() const { return children_; }
  int childCount() const { return static_cast<int>(children_.size()); }
  Transform* GetChild(int i) const { return children_.at(i); }
  Transform* root();
  bool IsChildOf(const Transform* ancestor) const;
  // The first child (not deeper) with that name.
  Transform* Find(std::string_view name) const;

  // Physics writing a body's pose back: the world position (and rotation, when given) is set as SetPosition and
  // SetRotation set it, and this transform and everything below it count as synced (hasChanged clear).
  void SetPoseFromPhysics(Vector3 position, const Quaternion* rotation);

  // Set on any change to this transform or an ancestor; physics clears it once synced.
  bool hasChanged = false;
  // At most one watch per transform; it is told of every change that sets hasChanged.
  void SetWatch(TransformWatch* watch) { watch_ = watch; }
  TransformWatch* watch() const { return watch_; }
  ~Transform() override;
  // A number that changes whenever this transform's world pose may have (a change here or above, a pose written
  // back by physics, a new parent), and that no other moment or transform shares: what was worked out from the
  // world pose stays good while it reads the same.
  unsigned long long worldStamp() const { return worldStamp_; }
  // Counts changes to any transform, so physics can tell in O(1) that nothing moved since it last synced.
  static inline unsigned long long changeSerial = 0;

 private:
  friend class Engine;
  friend class GameObject;
  struct Affine {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;  // x' = a x + c y + tx; y' = b x + d y + ty
  };
  Affine LocalToWorld() const;
  void MarkChanged();
  void FlagChanged();  // hasChanged set, the watch told when it was clear
  void MarkSynced();   // hasChanged cleared and the world map forgotten, here and below
  void ForgetWorld();  // the world map forgotten, here and below (the engine sets local values directly)

  Vector3 localPosition_;
  Quaternion localRotation_;
  Vector3 localScale_{1, 1, 1};
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  TransformWatch* watch_ = nullptr;
  // The local-to-world map as last worked out; every change here or above forgets it, so it is always what working
  // it out again would give. Probes read the same parent's map several times a step.
  mutable Affine world_;
  mutable bool worldKnown_ = false;
  static unsigned long long NextWorldStamp() {
    static unsigned long long last = 0;
    return ++last;
  }
  unsigned long long worldStamp_ = NextWorldStamp();
};

}  // namespace qr
