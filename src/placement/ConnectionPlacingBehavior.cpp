/*
 * Finds the connection line under the tool by an overlap query and either previews or activates
 * it. IsPlaceable and OnPlaced each run FindAround afresh, so the answer fits the tool's position
 * at that moment, not an earlier hover. Between calls, lastHoveredLines remembers which line has
 * to be released.
 */
#include "placement/ConnectionPlacingBehavior.h"

#include <algorithm>

#include "elements/ConnectionLine.h"
#include "runtime/Engine.h"
#include "runtime/physics/Collider2D.h"
#include "runtime/physics/PhysicsWorld.h"
#include "runtime/render/SpriteRenderer.h"

namespace quill {

namespace {
constexpr const char* kCenterLineName = "CenterLineConnection";
}  // namespace

void ConnectionPlacingBehavior::Start() { StartLook(); }

void ConnectionPlacingBehavior::ClearConnectionsLeft() {
  if (lastHoveredLines.empty()) return;
  // A line destroyed since it was stored yields null here and is skipped.
  for (const qr::Ref<ConnectionLine>& line : lastHoveredLines)
    if (ConnectionLine* l = line.Get()) l->StopHover();
  lastHoveredLines.clear();
}

void ConnectionPlacingBehavior::FindAround() {
  // Emptied before the world check, so without a physics world the callers see no hits instead of
  // old ones.
  hits_.clear();
  qr::PhysicsWorld* world = World();
  if (!world) return;
  const qr::Vector3 at = transform()->position();
  world->OverlapCircle({at.x, at.y}, PlacingCheckRadius, PlacingCheckLayer, hits_);
}

bool ConnectionPlacingBehavior::IsPlaceable() {
  FindAround();
  for (const qr::Collider2D* c : hits_) {
    if (c->gameObject() == gameObject()) continue;
    ConnectionLine* line = c->gameObject()->GetComponent<ConnectionLine>();
    if (!line || !line->IsLineVisible) continue;
    // The first visible line decides: with a blocked line ahead of a free one in hits_, the result
    // is false and the free one is never tried.
    if (!line->CanBeActivated(true) || line->gameObject()->name().find(kCenterLineName) != std::string::npos) {
      ClearConnectionsLeft();
      Show(NotPlaceableSprite);
      return false;
    }
    const bool hovered = std::any_of(lastHoveredLines.begin(), lastHoveredLines.end(),
                                     [&](const qr::Ref<ConnectionLine>& r) { return r.Get() == line; });
    // Finding the same line again leaves its hover untouched; a different line first releases the
    // old one.
    if (!hovered) {
      ClearConnectionsLeft();
      lastHoveredLines.emplace_back(line);
    }
    // The line's hover look shows where the tool goes; the tool itself is not drawn meanwhile.
    if (PlacingSprite)
      if (qr::SpriteRenderer* r = spriteRenderer.Get()) r->sprite = {};
    return true;
  }
  ClearConnectionsLeft();
  Show(NotPlaceableSprite);
  return false;
}

void ConnectionPlacingBehavior::OnPlaced() {
  FindAround();
  for (const qr::Collider2D* c : hits_) {
    if (c->gameObject() == gameObject()) continue;
    ConnectionLine* line = c->gameObject()->GetComponent<ConnectionLine>();
    if (line && !line->IsLineVisible) continue;
    if (line && line->CanBeActivated(false)) line->Activate();
    engine().Destroy(gameObject());
    return;
  }
}

}  // namespace quill
