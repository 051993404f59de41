/*
 * Switches an overlay object as the pointer enters and leaves.
 */
#include "aids/OnHoverBtn.h"

#include "runtime/GameObject.h"
#include "runtime/canvas/Image.h"

namespace quill {

// The overlay is not touched here, so it keeps its initial state until the first enter or exit.
void OnHoverBtn::Start() {
  if (auto* image = GetComponent<qr::Image>()) image->raycastTarget = false;
}

void OnHoverBtn::OnPointerEnter(qr::PointerEventData&) {
  if (UseOverlayObject && OverlayObject) OverlayObject->SetActive(EnableOverlayOnHover);
}

void OnHoverBtn::OnPointerExit(qr::PointerEventData&) {
  if (UseOverlayObject && OverlayObject) OverlayObject->SetActive(!EnableOverlayOnHover);
}

}  // namespace quill
