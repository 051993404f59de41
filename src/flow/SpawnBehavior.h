#pragma once

#include <string>

#include "runtime/Component.h"
#include "runtime/Handle.h"

namespace qr {
class Animator;
class SkeletonAnimation;
}  // namespace qr

namespace quill {

class LevelData;
class Spawner;

// The level's avatar: releases the level's ideas one per spawnWaitTime seconds of unpaused game time (the remainder
// carries over, so the rhythm is exact), registers each in the level controller's next slot, and picks the avatar's
// animation: "talking" while an info screen speaks, "thinking" while releasing, "idle" otherwise.
//
// A level's thinking animation may carry the avatar between release spots, so where it stands decides where an idea
// drops. The avatar therefore runs on this component's fixed-step clock instead of the per-frame animation pass:
// while it thinks, its clip time is held at thinkingTime, the unpaused time spent releasing. It stands still while
// the game is paused, frame rate does not move it, and a talk in between resumes the round where it was. Idle and
// talking carry no release and play on in every fixed step, paused or not.
class SpawnBehavior : public qr::Component {
 public:
  float spawnWaitTime = 1;  // seconds
  bool ignoreCollisionsBetweenSpawned = false;
  qr::Ref<qr::SkeletonAnimation> avatarAnimation;

  float spawnTimer = 0;
  bool isTalking = false;
  bool isThinking = false;
  float thinkingTime = 0;  // seconds of unpaused releasing: the avatar's round while it thinks
  qr::Ref<qr::Animator> animator;
  qr::Ref<Spawner> spawner;
  qr::Ref<LevelData> ld;

  void SetTalkingAnimation(bool value);

  void Start() override;
  void FixedUpdate() override;
  void OnDisable() override;

 private:
  void UpdateAnimation();
  // Takes the avatar out of the per-frame animation pass (again, should it have been enabled anew); none when the
  // avatar is missing or switched off.
  qr::SkeletonAnimation* TakeAvatar();
  // Idle and talking advance by one step; the thinking round is left to HoldRound.
  void AdvanceAvatar();
  // Brings the thinking clip to thinkingTime (also from its start, after a talk).
  void HoldRound(qr::SkeletonAnimation& avatar);
  bool warnedNoIdea_ = false;
};

}  // namespace quill
