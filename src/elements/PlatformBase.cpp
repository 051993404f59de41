/*
 * Keeps a platform's sprite and collider in step with IsHidden: Start finds the components and
 * applies the look, and Activate clears the flag and applies it again.
 */
#include "elements/PlatformBase.h"

#include "elements/PFxBehaviour.h"
#include "flow/ISoundPlayer.h"
#include "runtime/GameObject.h"
#include "runtime/physics/Collider2D.h"
#include "runtime/render/SpriteRenderer.h"

namespace quill {

void PlatformBase::Start() {
  normalCollider = GetComponent<qr::Collider2D>();
  if (!spriteRenderer) spriteRenderer = gameObject()->GetComponentInChildren<qr::SpriteRenderer>(true);
  RefreshLook();
}

void PlatformBase::RefreshLook() {
  if (qr::SpriteRenderer* r = spriteRenderer.Get()) {
    if (UseHiddenSprite) {
      const qr::Asset<qr::Sprite>& s = IsHidden ? HiddenSprite : NormalSprite;
      // An unset sprite leaves the current picture in place.
      if (s) r->sprite = s;
    } else {
      r->SetEnabled(!IsHidden);
    }
  }
  if (qr::Collider2D* c = normalCollider.Get()) c->SetEnabled(!IsHidden && ColliderDisabledWhenHidden);
}

void PlatformBase::Activate() {
  if (!IsHidden) return;
  IsHidden = false;
  if (qr::SpriteRenderer* r = spriteRenderer.Get()) {
    r->color.a = 1;
    if (NormalSprite) r->sprite = NormalSprite;
  }
  if (PFxBehaviour* fx = spawnPFx.Get()) fx->gameObject()->SetActive(true);
  if (ISoundPlayer* s = GetComponent<ISoundPlayer>()) s->PlaySound("event_levelobject_appears");
  // Has to follow the clearing of IsHidden, which decides the collider's state. Before Start has
  // run normalCollider is still empty, and Start's own call catches up.
  RefreshLook();
}

}  // namespace quill
