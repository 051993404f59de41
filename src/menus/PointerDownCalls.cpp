/*
 * Invokes the bound calls for pointer button 0 and ignores other buttons.
 */
#include "menus/PointerDownCalls.h"

#include "runtime/canvas/PointerEventData.h"

namespace quill {

void PointerDownCalls::OnPointerDown(qr::PointerEventData& e) {
  if (e.button == 0) onPointerDown.Invoke();
}

}  // namespace quill
