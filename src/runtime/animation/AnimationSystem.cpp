#include "runtime/animation/AnimationSystem.h"

#include <algorithm>

#include "runtime/animation/Animator.h"
#include "runtime/animation/SkeletonAnimation.h"

namespace qr {

namespace {
template <class T>
void AddTo(std::vector<T*>& list, T* item) {
  if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}
// Removal leaves a hole while the list is being walked, so that an event that disables an animator does not shift
// the others under the loop; holes are swept after the walk.
template <class T>
void RemoveFrom(std::vector<T*>& list, T* item, bool walking) {
  auto it = std::find(list.begin(), list.end(), item);
  if (it == list.end()) return;
  if (walking) *it = nullptr;
  else list.erase(it);
}
}  // namespace

void AnimationSystem::Add(Animator* a) { AddTo(animators_, a); }
void AnimationSystem::Remove(Animator* a) { RemoveFrom(animators_, a, walking_); }
void AnimationSystem::Add(SkeletonAnimation* s) { AddTo(skeletons_, s); }
void AnimationSystem::Remove(SkeletonAnimation* s) { RemoveFrom(skeletons_, s, walking_); }

void AnimationSystem::Frame() {
  const float dt = engine_.time().DeltaTime();
  walking_ = true;
  // Indexes, not iterators: events may enable further animators, which join the end of the list.
  for (size_t i = 0; i < animators_.size(); ++i)
    if (Animator* a = animators_[i]) a->Advance(dt);
  for (size_t i = 0; i < skeletons_.size(); ++i)
    if (SkeletonAnimation* s = skeletons_[i]) s->Advance(dt);
  walking_ = false;
  std::erase(animators_, nullptr);
  std::erase(skeletons_, nullptr);
}

}  // namespace qr
