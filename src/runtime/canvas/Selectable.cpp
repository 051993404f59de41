/*
 * Derives a control's look on demand from two pointer flags and its interactability. The pointer
 * callbacks set and clear the flags, and CurrentTint and CurrentSprite read them at each call, so
 * a change to a CanvasGroup shows without any refresh here. Awake makes the link that lets the
 * target graphic find this control.
 */
#include "runtime/canvas/Selectable.h"

#include "runtime/GameObject.h"
#include "runtime/canvas/CanvasGroup.h"
#include "runtime/canvas/PointerEventData.h"

namespace qr {

bool Selectable::IsInteractable() const {
  if (!interactable) return false;
  for (const GameObject* g = gameObject(); g; g = g->parentObject()) {
    auto* group = g->GetComponent<CanvasGroup>();
    // A disabled group is passed over entirely, its ignoreParentGroups included.
    if (group && group->isActiveAndEnabled()) {
      if (!group->interactable) return false;
      // Checked after the group's own flag: a group that ignores its parents can still block, but
      // nothing above it can.
      if (group->ignoreParentGroups) break;
    }
  }
  return true;
}

Graphic* Selectable::target() const {
  if (Graphic* g = targetGraphic.Get()) return g;
  return GetComponent<Graphic>();
}

Color Selectable::CurrentTint() const {
  if (transition != Transition::ColorTint) return Color::White();
  // Disabled wins over pressed, and pressed over highlighted, so a held control under the pointer
  // shows pressedColor.
  if (!IsInteractable()) return colors.disabledColor;
  if (down_) return colors.pressedColor;
  if (inside_) return colors.highlightedColor;
  return colors.normalColor;
}

const Sprite* Selectable::CurrentSprite() const {
  if (transition != Transition::SpriteSwap) return nullptr;
  const Asset<Sprite>* s = nullptr;
  if (!IsInteractable()) s = &spriteState.disabledSprite;
  else if (down_) s = &spriteState.pressedSprite;
  else if (inside_) s = &spriteState.highlightedSprite;
  return s && *s ? s->Get() : nullptr;
}

void Selectable::Awake() {
  if (Graphic* g = target()) g->driver_ = this;
}

void Selectable::OnPointerEnter(PointerEventData&) { inside_ = true; }
void Selectable::OnPointerExit(PointerEventData&) { inside_ = false; }
void Selectable::OnPointerDown(PointerEventData& e) {
  if (e.button == 0 && IsInteractable()) down_ = true;
}
void Selectable::OnPointerUp(PointerEventData& e) {
  // Releases without asking IsInteractable, so a control disabled during a press does not stay
  // pressed.
  if (e.button == 0) down_ = false;
}
void Selectable::OnDisable() {
  inside_ = false;
  down_ = false;
}

}  // namespace qr
