/*
 * Plays one named state of an animation asset on its object. Setting a name marks a restart, which
 * runs at once on an active component and otherwise waits for Awake or Advance. Advance rebinds if
 * the asset changed, moves the player and then applies the result to the object.
 */
#include "runtime/animation/SkeletonAnimation.h"

#include "runtime/Engine.h"
#include "runtime/GameObject.h"
#include "runtime/Log.h"
#include "runtime/animation/AnimationSystem.h"

namespace qr {

void SkeletonAnimation::SetAnimationName(std::string name) {
  // The clip test lets a name whose lookup failed be tried again, while an empty name needs no
  // clip to count as unchanged.
  if (name == animationName_ && loop == playingLoop_ && !pendingRestart_ && (player_.clip() || name.empty())) return;
  animationName_ = std::move(name);
  pendingRestart_ = true;
  // Before Awake the data may not be set yet; the restart then waits for it.
  if (gameObject() && isActiveAndEnabled()) Restart();
}

void SkeletonAnimation::SetAnimation(std::string name, float speed) {
  timeScale = speed;
  SetAnimationName(std::move(name));
}

bool SkeletonAnimation::HasAnimation(std::string_view name) const {
  return skeletonData && skeletonData->FindState(name) >= 0;
}

void SkeletonAnimation::Restart() {
  pendingRestart_ = false;
  bound_ = skeletonData.Get();
  ++serial_;
  playingLoop_ = loop;
  if (animationName_.empty()) {
    player_.Clear();
    return;
  }
  int i = bound_ ? bound_->FindState(animationName_) : -1;
  if (i < 0) {
    player_.Clear();
    // Repeated restarts with the same bad name log once.
    if (warnedName_ != animationName_) {
      warnedName_ = animationName_;
      Log::Warning("SkeletonAnimation on " + Quote(gameObject() ? gameObject()->name() : std::string("?")) +
                   ": no animation " + Quote(animationName_) +
                   (bound_ ? " in " + bound_->path : std::string(" (no skeletonData)")));
    }
    return;
  }
  const AnimatorState& s = bound_->states[static_cast<size_t>(i)];
  player_.Begin(&s.clip, loop, 0, "animation " + Quote(s.name) + " of " + bound_->path);
}

void SkeletonAnimation::Advance(float deltaSeconds) {
  if (!isActiveAndEnabled() || IsDestroyRequested()) return;
  if (pendingRestart_ || skeletonData.Get() != bound_) Restart();
  if (!player_.clip()) return;
  // The index cannot be -1 here: a non-null clip means Restart() found this name in bound_.
  const AnimatorState& s = bound_->states[static_cast<size_t>(bound_->FindState(animationName_))];
  // Restart() raises serial_, so the test below turns false if this advance leads to a new
  // animation, a disable or a destroy request.
  const long long serial = serial_;
  player_.Advance(static_cast<double>(deltaSeconds) * timeScale * s.speed, *this, [this, serial] {
    return serial == serial_ && isActiveAndEnabled() && !IsDestroyRequested();
  });
  if (IsDestroyRequested() || !gameObject()) return;
  player_.Apply(*gameObject());
}

void SkeletonAnimation::Awake() {
  if (pendingRestart_ || skeletonData.Get() != bound_) Restart();
}

void SkeletonAnimation::OnEnable() {
  if (auto* sys = engine().GetSystem<AnimationSystem>()) sys->Add(this);
}

void SkeletonAnimation::OnDisable() {
  if (auto* sys = engine().GetSystem<AnimationSystem>()) sys->Remove(this);
}

void SkeletonAnimation::OnDestroy() {
  if (auto* sys = engine().GetSystem<AnimationSystem>()) sys->Remove(this);
}

}  // namespace qr
