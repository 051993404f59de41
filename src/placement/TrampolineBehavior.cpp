/*
 * Keeps the trampoline inert while it is being positioned, judges whether the spot can take it,
 * and brings it to life once placed. Start switches off the animator and the three colliders,
 * IsPlaceable answers for the current position and shows most answers in the sprite, and OnPlaced
 * switches back on what Start switched off. From then on the bounce goes through the animator, and
 * its sound through PlayTrampolineSound.
 */
#include "placement/TrampolineBehavior.h"

#include "elements/GroundBehaviour.h"
#include "elements/PlatformBase.h"
#include "elements/TrampolineTriggerBehavior.h"
#include "flow/ISoundPlayer.h"
#include "placement/LadderBehavior.h"
#include "runtime/Engine.h"
#include "runtime/GameObject.h"
#include "runtime/animation/Animator.h"
#include "runtime/audio/AudioSource.h"
#include "runtime/physics/Collider2D.h"
#include "runtime/physics/PhysicsWorld.h"

namespace quill {

void TrampolineBehavior::Start() {
  audio = GetComponent<qr::AudioSource>();
  if (!sounds) sounds = GetComponent<ISoundPlayer>();
  if (qr::Animator* a = anim.Get()) a->SetEnabled(false);
  StartLook();
  SetColliders(false);
}

void TrampolineBehavior::SetColliders(bool on) {
  for (qr::Collider2D* c : {triggerCollider2d.Get(), blockingCollider.Get(), ladderCollider.Get()})
    if (c) c->SetEnabled(on);
}

bool TrampolineBehavior::IsPlaceable() {
  qr::Transform* bottom = bottomCheck.Get();
  if (!bottom) return false;
  qr::PhysicsWorld* world = World();
  if (!world) return false;
  auto refuse = [&] {
    Show(NotPlaceableSprite);
    return false;
  };

  const qr::Vector3 at = transform()->position();
  const qr::Vector2 box = HalfSpriteSize();
  if (ForeignInBox(*world, {at.x, at.y}, box, PlacingCheckLayerMask)) return refuse();

  const qr::Vector3 foot = bottom->position();
  world->OverlapCircle({foot.x, foot.y}, checkRadius, PlacementLayerMask, hits_);
  bool supported = false;
  // The loop runs on after a support is found, because a ladder later in hits_ still refuses. A
  // collider under both a support and a ladder counts as a support, since the ladder test is
  // reached only when the first test fails.
  for (qr::Collider2D* c : hits_) {
    const qr::GameObject* go = c->gameObject();
    const PlatformBase* platform = FindInParents<PlatformBase>(go);
    if ((platform && platform->IsActivated()) || FindInParents<GroundBehaviour>(go)) {
      supported = true;
    } else if (FindInParents<LadderBehavior>(go)) {
      return refuse();
    }
  }
  if (!supported) return refuse();

  // For example, a position of (3.5, 2.25) with a PlacingOffset of (0.5, 0.25) tests the box
  // around the cell point (3, 2).
  const qr::Vector2 cell{at.x - PlacingOffset.x, at.y - PlacingOffset.y};
  if (ForeignInBox(*world, cell, box, PlacementLayerMask)) return refuse();

  Show(PlacingSprite);
  return true;
}

void TrampolineBehavior::OnPlaced() {
  Show(NormalSprite);
  if (qr::Animator* a = anim.Get()) a->SetEnabled(true);
  SetColliders(true);
}

void TrampolineBehavior::OnRemove() {
  if (auto* trigger = gameObject()->GetComponentInChildren<TrampolineTriggerBehavior>(true)) trigger->ReleaseQueue();
}

void TrampolineBehavior::PlayTrampolineAnimation() {
  if (qr::Animator* a = anim.Get()) a->SetTrigger("Bounce");
}

void TrampolineBehavior::PlayTrampolineSound() {
  if (ISoundPlayer* s = sounds.Get()) s->PlaySound("bulb_trampoline", audio.Get());
}

}  // namespace quill
