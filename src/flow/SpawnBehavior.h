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
class SpawnBehavior : public qr::Component {
 public:
  float spawnWaitTime = 1;  // seconds
  bool ignoreCollisionsBetweenSpawned = false;
  qr::Ref<qr::SkeletonAnimation> avatarAnimation;

  float spawnTimer = 0;
  bool isTalking = false;
  bool isThinking = false;
  qr::Ref<qr::Animator> animator;
  qr::Ref<Spawner> spawner;
  qr::Ref<LevelData> ld;

  void SetTalkingAnimation(bool value);

  void Start() override;
  void FixedUpdate() override;

 private:
  void UpdateAnimation();
  bool warnedNoIdea_ = false;
};

}  // namespace quill
