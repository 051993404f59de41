#pragma once

#include <vector>

#include "placement/IPlaceable.h"
#include "runtime/Assets.h"
#include "runtime/Component.h"
#include "runtime/GameObject.h"
#include "runtime/Handle.h"
#include "runtime/Math.h"
#include "runtime/Sprite.h"

namespace qr {
class Collider2D;
class PhysicsWorld;
struct LayerMask;
class SpriteRenderer;
}  // namespace qr

namespace quill {

// The look every tool kind shares, and the small helpers of their placement tests. A tool shows PlacingSprite
// while it is positioned (NotPlaceableSprite where it may not stand) and NormalSprite once placed; the picture is
// made invisible (transparentColor) while a tool taken by a click waits for the pointer to move, and visible
// (originalColor) again as it follows. A sprite setting left empty takes the sprite the renderer shows when the
// tool starts, and an empty setting is never applied.
class PlaceableTool : public qr::Component, public IPlaceable {
 public:
  qr::Ref<qr::SpriteRenderer> spriteRenderer;  // none: the one on the tool's own object
  qr::Asset<qr::Sprite> NormalSprite;
  qr::Asset<qr::Sprite> PlacingSprite;
  qr::Asset<qr::Sprite> NotPlaceableSprite;
  qr::Color originalColor = qr::Color::White();
  qr::Color transparentColor = qr::Color::Clear();

  void ActivateImage() override;
  void DeactivateImage() override;

  // The renderer is known from creation on: the placement hides a tool taken by a click before the tool starts.
  void Awake() override;

  // The component T on `go` or, failing that, on its nearest ancestor that has one; none for none.
  template <class T>
  static T* FindInParents(const qr::GameObject* go) {
    return go ? go->GetComponentInParent<T>() : nullptr;
  }

 protected:
  // The start-up of the look: the renderer, the empty sprite settings filled, the placing look shown.
  void StartLook();
  void Show(const qr::Asset<qr::Sprite>& sprite);
  // A collider that belongs neither to the tool's own object nor to an object below it.
  bool IsForeign(const qr::Collider2D* c) const;
  // The box centred on `center`, at angle 0, half as wide and half as high as the sprite's world bounds: the
  // clearance and free-cell tests. Zero size without a sprite.
  qr::Vector2 HalfSpriteSize() const;
  // Whether a foreign collider in `mask` overlaps the unturned box of half-size `half` centred on `center`: the
  // clearance and free-cell tests every tool kind makes.
  bool ForeignInBox(qr::PhysicsWorld& world, qr::Vector2 center, qr::Vector2 half, const qr::LayerMask& mask);
  qr::PhysicsWorld* World() const;
  // Query results land here; one list per tool, reused by every test.
  std::vector<qr::Collider2D*> hits_;
};

}  // namespace quill
