#include "flow/SpawnBehavior.h"

#include "runtime/physics/Physics2D.h"

#include "runtime/physics/Collider2D.h"

#include "flow/GInstance.h"
#include "flow/ISpawnedIdea.h"
#include "flow/LevelData.h"
#include "flow/Spawner.h"
#include "runtime/Engine.h"
#include "runtime/GameObject.h"
#include "runtime/Log.h"
#include "runtime/animation/AnimationSystem.h"
#include "runtime/animation/Animator.h"
#include "runtime/animation/AnimatorController.h"
#include "runtime/animation/SkeletonAnimation.h"

namespace quill {

namespace {
// Every collider of `a` ignores every collider of `b`.
void IgnoreCollisions(qr::GameObject* a, qr::GameObject* b) {
  if (!qr::Alive(a) || !qr::Alive(b)) return;
  for (qr::Collider2D* ca : a->GetComponents<qr::Collider2D>())
    for (qr::Collider2D* cb : b->GetComponents<qr::Collider2D>()) qr::Physics2D::IgnoreCollision(ca, cb, true);
}
}  // namespace

namespace {
// The timer loses 0.02 per step from 1.0; after 50 steps float rounding may leave a hair above zero, which must
// still count as due so that releases keep their exact rhythm in steps.
constexpr float kTimeEpsilon = 1e-4f;
constexpr const char* kThinking = "thinking";
}  // namespace

void SpawnBehavior::Start() {
  spawner = GetComponent<Spawner>();
  animator = GetComponent<qr::Animator>();
  ld = GInstance::LD(engine());
  TakeAvatar();
}

void SpawnBehavior::OnDisable() {
  // Whatever the avatar shows from now on, nobody here advances it: give it back to the per-frame pass.
  qr::SkeletonAnimation* avatar = avatarAnimation.Get();
  if (!avatar || !avatar->isActiveAndEnabled()) return;
  if (auto* pass = engine().GetSystem<qr::AnimationSystem>()) pass->Add(avatar);
}

qr::SkeletonAnimation* SpawnBehavior::TakeAvatar() {
  qr::SkeletonAnimation* avatar = avatarAnimation.Get();
  if (!avatar || !avatar->isActiveAndEnabled()) return nullptr;
  if (auto* pass = engine().GetSystem<qr::AnimationSystem>()) pass->Remove(avatar);
  return avatar;
}

void SpawnBehavior::AdvanceAvatar() {
  qr::SkeletonAnimation* avatar = TakeAvatar();
  if (avatar && avatar->AnimationName() != kThinking) avatar->Advance(engine().time().FixedDeltaTime());
}

void SpawnBehavior::HoldRound(qr::SkeletonAnimation& avatar) {
  // The clip's own rate: seconds of clip per second of game time.
  double rate = avatar.timeScale;
  if (const qr::AnimatorController* data = avatar.skeletonData.Get()) {
    const int i = data->FindState(kThinking);
    if (i >= 0) rate *= data->states[static_cast<size_t>(i)].speed;
  }
  if (rate <= 0) return;
  const double behind = static_cast<double>(thinkingTime) * rate - avatar.TrackTime();
  if (behind > 0) avatar.Advance(static_cast<float>(behind / rate));
}

void SpawnBehavior::FixedUpdate() {
  LevelData* current = GInstance::LD(engine());
  if (!current || current->IsDestroyed()) {
    AdvanceAvatar();
    return;
  }
  if (current->IsScoreDisplayed()) {
    if (gameObject()->activeSelf()) gameObject()->SetActive(false);
    return;
  }
  LevelData* level = ld.Get();
  if (!level || level->IsGamePaused() || level->IdeasSpawned >= level->IdeasToSpawn) {
    AdvanceAvatar();
    return;
  }

  isThinking = true;
  const float dt = engine().time().FixedDeltaTime();
  spawnTimer -= dt;
  if (spawnTimer <= kTimeEpsilon) {
    spawnTimer += spawnWaitTime;
    qr::GameObject* idea = spawner ? spawner->Spawn() : nullptr;
    if (!idea && !warnedNoIdea_) {
      warnedNoIdea_ = true;
      qr::Log::Warning("SpawnBehavior: the spawner made no idea (check its template, spawn point and spawn type); "
                       "the release still counts, so the level cannot end.");
    }
    const int slot = level->IdeasSpawned;
    const bool listed = slot >= 0 && slot < static_cast<int>(level->Ideas.size());
    if (qr::Alive(idea)) {
      if (listed) {
        // The level's ideas form one collision group in release order, so each pair is decided in constant time
        // rather than every new idea being paired with every idea before it.
        qr::Physics2D::JoinCollisionGroup(idea->GetComponents<qr::Collider2D>(), *level,
                                          ignoreCollisionsBetweenSpawned);
      } else if (ignoreCollisionsBetweenSpawned) {
        // An idea with no slot left is not among the level's ideas, so later ones must not ignore it.
        for (auto& earlier : level->Ideas)
          if (qr::GameObject* other = earlier.Get()) IgnoreCollisions(idea, other);
      }
    }
    if (listed) level->Ideas[slot] = idea;
    level->IdeasSpawned += 1;
    level->IdeasActive += 1;
    level->FlashIdeaCounter(true);
    if (qr::Alive(idea))
      for (ISpawnedIdea* s : idea->GetComponents<ISpawnedIdea>()) s->OnSpawned(slot);
    if (level->IdeasSpawned == level->IdeasToSpawn) isThinking = false;
  }
  // After the release: the idea dropped from where the round stood at the end of the last step.
  thinkingTime += dt;
  UpdateAnimation();
  AdvanceAvatar();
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
    avatar->SetAnimation(kThinking, 1);
    if (TakeAvatar()) HoldRound(*avatar);
    return;
  }
  if (avatar->AnimationName() != "idle") avatar->SetAnimation("idle", 1);
}

}  // namespace quill
