#pragma once

#include "runtime/ActionList.h"
#include "runtime/Event.h"
#include "runtime/canvas/Selectable.h"

namespace qr {

// Runs onClick (the calls bound in data, then the code listeners) on a primary-button click while interactable.
class Button : public Selectable {
 public:
  ActionList onClick;
  Event<> onClickEvent;

  // Clicks it as the player would (no pointer needed).
  void Press();
  void OnPointerClick(PointerEventData& e) override;
};

}  // namespace qr
