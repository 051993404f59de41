/*
 * Flips a stored state on a left click, shows or hides the mark to match, then notifies the data
 * calls and after them the code listeners.
 */
#include "runtime/canvas/Toggle.h"

#include "runtime/GameObject.h"
#include "runtime/canvas/PointerEventData.h"

namespace qr {

void Toggle::ApplyGraphic() {
  if (Graphic* g = graphic.Get()) g->SetEnabled(isOn_);
}

void Toggle::SetIsOnWithoutNotify(bool value) {
  isOn_ = value;
  ApplyGraphic();
}

void Toggle::SetIsOn(bool value) {
  if (value == isOn_) return;
  // State and mark change before any listener runs, so a listener reading isOn() sees the new
  // value.
  SetIsOnWithoutNotify(value);
  // Calls that take a bool get the new value; others are called as bound.
  for (auto call : onValueChanged.calls) {
    if (!call.target || !call.operation) continue;
    // `call` is a copy, so the argument bound in the list is kept.
    if (call.operation->arg == ArgKind::Bool) call.argument = value;
    call.operation->Call(*call.target.Get(), call.argument);
  }
  onValueChangedEvent.Invoke(value);
}

void Toggle::Start() { ApplyGraphic(); }

void Toggle::OnPointerClick(PointerEventData& e) {
  if (e.button != 0 || !IsInteractable()) return;
  SetIsOn(!isOn_);
}

}  // namespace qr
