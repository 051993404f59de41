#pragma once

#include "elements/IActivateable.h"
#include "runtime/Assets.h"
#include "runtime/Component.h"
#include "runtime/Handle.h"
#include "runtime/Sprite.h"

namespace qr {
class Collider2D;
class SpriteRenderer;
}  // namespace qr

namespace quill {

class PFxBehaviour;

// A platform that may start hidden and be revealed by a progress step. Only a revealed platform is solid and holds
// up tools: the ladder's top, the stopper and the trampoline look for a PlatformBase that IsActivated() on the
// collider they find (or its ancestors), so a hidden one supports nothing. Revealing is one way: DeActivate does
// nothing.
//
// Look: with UseHiddenSprite a hidden platform shows HiddenSprite, a revealed one NormalSprite; without it the
// renderer is off while hidden. The solid collider (the one on the platform's own object) is on exactly while the
// platform is revealed and ColliderDisabledWhenHidden is set: the setting never makes a hidden platform solid, and
// a platform with it cleared is never solid.
class PlatformBase : public qr::Component, public IActivateable {
 public:
  // ---- settings ----
  bool IsHidden = false;  // then internal: the platform is hidden until activated
  bool UseHiddenSprite = true;
  bool ColliderDisabledWhenHidden = true;
  qr::Asset<qr::Sprite> HiddenSprite;
  qr::Asset<qr::Sprite> NormalSprite;
  qr::Ref<PFxBehaviour> spawnPFx;  // the reveal effect, an inactive object until the reveal
  qr::Ref<qr::SpriteRenderer> spriteRenderer;  // none: the first sprite renderer among the children

  // ---- internal ----
  qr::Ref<qr::Collider2D> normalCollider;  // the collider of its own object, taken when it starts

  // ---- IActivateable ----
  // Reveals a hidden platform: full opacity, the normal sprite, the reveal effect, "event_levelobject_appears"
  // through the sound player on its own object, solid. A visible platform stays as it is (no effect, no sound).
  void Activate() override;
  void DeActivate() override {}
  bool IsActivated() const override { return !IsHidden; }
  bool CanBeActivated() const override { return true; }

  void Start() override;

 private:
  void RefreshLook();
};

}  // namespace quill
