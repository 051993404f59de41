#include "flow/SpawnBehavior.h"

#include "flow/FlowPlatform.h"
#include "flow/GInstance.h"
#include "flow/ISpawnedIdea.h"
#include "flow/LevelData.h"
#include "flow/Spawner.h"
#include "runtime/Engine.h"
#include "runtime/GameObject.h"
#include "runtime/Log.h"
#include "runtime/animation/Animator.h"
#include "runtime/animation/SkeletonAnimation.h"

namespace quill {

namespace {
// The timer loses 0.02 per step from 1.0; after 50 steps float rounding may leave a hair above zero, which must
// still count as due so that releases keep their exact rhythm in steps.
constexpr float kTimeEpsilon = 1e-4f;
}  // namespace

void SpawnBehavior::Start() {
  spawner = GetComponent<Spawner>();
  animator = GetComponent<qr::Animator>();
  ld = GInstance::LD(engine());
}

void SpawnBehavior::FixedUpdate() {
  LevelData* current = GInstance::LD(engine());
  if (!current || current->IsDestroyed()) return;
  if (current->IsScoreDisplayed()) {
    if (gameObject()->activeSelf()) gameObject()->SetActive(false);
    return;
  }
  LevelData* level = ld.Get();
  if (!level || level->IsGamePaused()) return;
  if (level->IdeasSpawned >= level->IdeasToSpawn) return;

  isThinking = true;
  spawnTimer -= engine().time().FixedDeltaTime();
  if (spawnTimer <= kTimeEpsilon) {
    spawnTimer += spawnWaitTime;
    qr::GameObject* idea = spawner ? spawner->Spawn() : nullptr;
    if (!idea && !warnedNoIdea_) {
      warnedNoIdea_ = true;
      qr::Log::Warning("SpawnBehavior: the spawner made no idea (check its template, spawn point and spawn type); "
                       "the release still counts, so the level cannot end.");
    }
    if (idea && ignoreCollisionsBetweenSpawned)
      for (auto& earlier : level->Ideas)
        if (qr::GameObject* other = earlier.Get()) flow_platform::IgnoreCollisions(idea, other);

    const int slot = level->IdeasSpawned;
    if (slot >= 0 && slot < static_cast<int>(level->Ideas.size())) level->Ideas[slot] = idea;
    level->IdeasSpawned += 1;
    level->IdeasActive += 1;
    level->FlashIdeaCounter(true);
    if (qr::Alive(idea))
      for (ISpawnedIdea* s : idea->GetComponents<ISpawnedIdea>()) s->OnSpawned(slot);
    if (level->IdeasSpawned == level->IdeasToSpawn) isThinking = false;
  }
  UpdateAnimation();
}

void SpawnBehavior::SetTalkingAnimation(bool value) {
  isTalking = value;
  UpdateAnimation();
}

void SpawnBehavior::UpdateAnimation() {
  qr::SkeletonAnimation* avatar = avatarAnimation.Get();
  if (!avatar) return;
  // Talking wins outright: while it plays, releases do not switch the avatar back to thinking.
  if (isTalking) {
    if (avatar->AnimationName() != "talking") avatar->SetAnimation("talking", 0.8f);
    return;
  }
  if (isThinking) {
    avatar->SetAnimation("thinking", 1);
    return;
  }
  if (avatar->AnimationName() != "idle") avatar->SetAnimation("idle", 1);
}

}  // namespace quill
