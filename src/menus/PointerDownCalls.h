#pragma once

#include "runtime/ActionList.h"
#include "runtime/Component.h"

namespace quill {

// Runs the calls bound in data when the primary pointer goes down on its object (or on what lies on it): the
// main menu's partner logos open their pages on pointer-down, before the click.
class PointerDownCalls : public qr::Component {
 public:
  qr::ActionList onPointerDown;
  void OnPointerDown(qr::PointerEventData& e) override;
};

}  // namespace quill
