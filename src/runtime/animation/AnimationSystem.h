#pragma once

#include <vector>

#include "runtime/Engine.h"
#include "runtime/Handle.h"

namespace qr {

class Animator;
class SkeletonAnimation;

// Advances every enabled Animator and SkeletonAnimation once per frame, after LateUpdate, in the order they were
// enabled, by the frame's game time.
class AnimationSystem : public EngineSystem {
 public:
  explicit AnimationSystem(Engine& engine) : engine_(engine) {}

  void Frame() override;

  void Add(Animator* a);
  void Remove(Animator* a);
  void Add(SkeletonAnimation* s);
  void Remove(SkeletonAnimation* s);
  size_t Count() const { return animators_.size() + skeletons_.size(); }

 private:
  Engine& engine_;
  std::vector<Animator*> animators_;
  std::vector<SkeletonAnimation*> skeletons_;
  bool walking_ = false;
};

}  // namespace qr
