#pragma once

#include <string>
#include <string_view>

#include "runtime/Assets.h"
#include "runtime/Component.h"
#include "runtime/animation/AnimatorController.h"
#include "runtime/animation/ClipPlayer.h"

namespace qr {

// The stand-in for a skeletal character animation: plays one named animation at a time, drawn with the object's
// own sprites. The animations are the states of an animation file ("skeletonData": {"asset":
// "animations/avatar.json"}); its parameters and transitions are not used.
//
// Authored fields: "skeletonData", "AnimationName" (the animation to play, "" = none), "timeScale" (1) and "loop"
// (true; overrides the clips' own loop flags). Advanced once per frame after LateUpdate by Time::DeltaTime() x
// timeScale, like Animator.
class SkeletonAnimation : public Component {
 public:
  Asset<AnimatorController> skeletonData;
  float timeScale = 1;
  bool loop = true;

  const std::string& AnimationName() const { return animationName_; }
  // Another name starts that animation from its beginning; the name already playing (with the same loop flag)
  // keeps playing, so code may set it every step. An unknown name logs one warning and shows nothing new.
  void SetAnimationName(std::string name);
  // timeScale = speed, then SetAnimationName(name).
  void SetAnimation(std::string name, float speed);

  bool HasAnimation(std::string_view name) const;
  // Seconds since the current animation started (not wrapped); false from IsComplete() while it still runs.
  float TrackTime() const { return static_cast<float>(player_.elapsed()); }
  bool IsComplete() const { return player_.Finished(); }

  void Advance(float deltaSeconds);

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void Restart();

  std::string animationName_;
  bool pendingRestart_ = false;
  bool playingLoop_ = true;
  const AnimatorController* bound_ = nullptr;
  long long serial_ = 0;
  std::string warnedName_;
  ClipPlayer player_;
};

}  // namespace qr
