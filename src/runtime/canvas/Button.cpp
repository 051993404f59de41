/*
 * A click with button 0 and a direct Press share one check before any listener runs.
 */
#include "runtime/canvas/Button.h"

#include "runtime/canvas/PointerEventData.h"

namespace qr {

void Button::Press() {
  if (!isActiveAndEnabled() || !IsInteractable()) return;
  onClick.Invoke();
  onClickEvent.Invoke();
}

void Button::OnPointerClick(PointerEventData& e) {
  if (e.button != 0) return;
  Press();
}

}  // namespace qr
