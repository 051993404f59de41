#pragma once

#include "runtime/ActionList.h"
#include "runtime/Event.h"
#include "runtime/canvas/Selectable.h"

namespace qr {

// A check box: a click flips isOn. Its `graphic` (the check mark) is shown exactly while on. A change raises
// onValueChanged (data calls, each given the new value when its operation takes a bool) and onValueChangedEvent.
class Toggle : public Selectable {
 public:
  Ref<Graphic> graphic;
  ActionList onValueChanged;
  Event<bool> onValueChangedEvent;

  bool isOn() const { return isOn_; }
  void SetIsOn(bool value);
  // Without notifications (initial state from code).
  void SetIsOnWithoutNotify(bool value);

  void Start() override;
  void OnPointerClick(PointerEventData& e) override;

 private:
  friend void RegisterCanvasModule();
  void ApplyGraphic();
  bool isOn_ = true;
};

}  // namespace qr
