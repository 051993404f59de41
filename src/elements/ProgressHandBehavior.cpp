#include "elements/ProgressHandBehavior.h"

#include <string>

#include "agent/IdeaBehavior.h"
#include "elements/IActivateable.h"
#include "flow/GInstance.h"
#include "flow/ISoundPlayer.h"
#include "flow/LevelData.h"
#include "runtime/Engine.h"
#include "runtime/GameObject.h"
#include "runtime/Log.h"
#include "runtime/Transform.h"
#include "runtime/animation/Animator.h"
#include "runtime/physics/Collider2D.h"

namespace quill {

namespace {

// A straight step of at most `maxDistance` from `from` towards `to`, landing on `to` when it is that close.
qr::Vector3 MoveTowards(qr::Vector3 from, qr::Vector3 to, float maxDistance) {
  const qr::Vector3 d = to - from;
  const float distance = d.Magnitude();
  if (distance <= maxDistance || distance == 0) return to;
  return from + d * (maxDistance / distance);
}

}  // namespace

void ProgressHandBehavior::Start() { ld = GInstance::LD(engine()); }

void ProgressHandBehavior::OnTriggerEnter2D(qr::Collider2D& other) {
  if (wasCollected) return;
  // Any collider of an idea counts: its body, its blocker, its sensor.
  IdeaBehavior* idea = other.gameObject()->GetComponentInParent<IdeaBehavior>();
  if (!idea) return;
  wasCollected = true;
  target = idea->CollectMoveToPos;
  // An idea whose animations have no collect move simply carries the item.
  if (qr::Animator* a = idea->animator.Get(); a && a->HasParameter("collect")) a->SetTrigger("collect");
}

void ProgressHandBehavior::FixedUpdate() {
  LevelData* level = ld.Get();
  if (!level || !wasCollected || level->IsGamePaused()) return;
  collectionSequenceStarted = true;
  if (qr::Transform* to = target.Get()) {
    // The target moves with the idea, so the item follows it there, also while it waits for the bar.
    const qr::Vector3 goal = to->position();
    const qr::Vector3 at = MoveTowards(transform()->position(), goal, MoveTowardSpeed);
    transform()->SetPosition(at);
    if (!(at == goal)) return;
  }
  OnFinished();
}

void ProgressHandBehavior::OnFinished() {
  LevelData* level = ld.Get();
  if (finished || !level || (FinishOnPauseEnd && level->IsGamePaused())) return;
  // Marked first: the bar may hand out the benefit from inside AddNsbProgress.
  finished = true;
  progressStep = level->CurrentNSBProgress + 1;
  qr::Ref<ProgressHandBehavior> self(this);
  level->AddNsbProgress(1, [self] {
    if (ProgressHandBehavior* item = self.Get()) item->OnFinishedAction();
  });
}

void ProgressHandBehavior::OnFinishedAction() {
  if (benefitHandedOut) return;
  benefitHandedOut = true;
  if (LevelData* level = ld.Get()) {
    const SProgressBenefits benefit = level->GetBenefit(progressStep > 0 ? progressStep : level->CurrentNSBProgress);
    for (const qr::Ref<qr::GameObject>& object : benefit.ObjectsToActivate) {
      qr::GameObject* go = object.Get();
      IActivateable* element = go ? go->GetComponent<IActivateable>() : nullptr;
      if (!element) continue;
      const bool wasOn = element->IsActivated();
      element->Activate();
      if (!wasOn && element->IsActivated()) level->elementsRevealed += 1;
    }
    if (!benefit.ToolAmmounts.empty()) {
      for (const SToolAmmount& tools : benefit.ToolAmmounts) {
        const int index = static_cast<int>(tools.ToolType);
        if (index < 0 || index >= static_cast<int>(level->placeables.size())) {
          qr::Log::Warning("ProgressHandBehavior: progress step " + std::to_string(progressStep) +
                           " adds tools at index " + std::to_string(index) + ", beyond the level's tool table");
          continue;
        }
        level->placeables[static_cast<size_t>(index)].currentAmmount += tools.Ammount;
      }
      if (ISoundPlayer* sounds = level->sounds.Get()) sounds->PlaySound("event_toolcount_increase");
    }
  }
  engine().Destroy(gameObject());
}

}  // namespace quill
