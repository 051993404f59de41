/*
 * Holds the shared half of each tool's placement: swapping its sprites and colours, and finding
 * colliders that are not its own. A tool kind calls StartLook once when it starts, then Show with
 * each answer; the box test writes into the shared hits_ list.
 */
#include "placement/PlaceableTool.h"

#include <algorithm>

#include "runtime/Engine.h"
#include "runtime/physics/Collider2D.h"
#include "runtime/physics/PhysicsWorld.h"
#include "runtime/render/SpriteRenderer.h"

namespace quill {

void PlaceableTool::Awake() {
  if (!spriteRenderer) spriteRenderer = GetComponent<qr::SpriteRenderer>();
}

void PlaceableTool::StartLook() {
  if (!spriteRenderer) spriteRenderer = GetComponent<qr::SpriteRenderer>();
  qr::SpriteRenderer* r = spriteRenderer.Get();
  if (!r || !r->sprite) return;
  // Filled before the placing look is applied, so that look is never empty. With only NormalSprite
  // empty and the renderer showing A, NormalSprite becomes A and the renderer then changes to
  // PlacingSprite.
  for (qr::Asset<qr::Sprite>* s : {&NormalSprite, &PlacingSprite, &NotPlaceableSprite})
    if (!*s) *s = r->sprite;
  r->sprite = PlacingSprite;
}

void PlaceableTool::Show(const qr::Asset<qr::Sprite>& sprite) {
  if (!sprite) return;
  if (qr::SpriteRenderer* r = spriteRenderer.Get()) r->sprite = sprite;
}

void PlaceableTool::ActivateImage() {
  if (qr::SpriteRenderer* r = spriteRenderer.Get()) r->color = originalColor;
}

void PlaceableTool::DeactivateImage() {
  if (qr::SpriteRenderer* r = spriteRenderer.Get()) r->color = transparentColor;
}

bool PlaceableTool::IsForeign(const qr::Collider2D* c) const {
  if (!c) return false;
  // Walks up from the collider's object, so colliders on the tool's children at any depth count as
  // its own.
  for (const qr::GameObject* g = c->gameObject(); g; g = g->parentObject())
    if (g == gameObject()) return false;
  return true;
}

qr::Vector2 PlaceableTool::HalfSpriteSize() const {
  const qr::SpriteRenderer* r = spriteRenderer.Get();
  if (!r) return {};
  // The box is as wide as the bounds' half-width: half the sprite, centred on the tool.
  return r->bounds().extents;
}

bool PlaceableTool::ForeignInBox(qr::PhysicsWorld& world, qr::Vector2 center, qr::Vector2 half, const qr::LayerMask& mask) {
  // Overwrites hits_, so a caller must not be looping over earlier results when it calls this.
  world.OverlapBox(center, half, 0, mask, hits_);
  return std::any_of(hits_.begin(), hits_.end(), [&](const qr::Collider2D* c) { return IsForeign(c); });
}

qr::PhysicsWorld* PlaceableTool::World() const { return engine().GetSystem<qr::PhysicsWorld>(); }

}  // namespace quill
