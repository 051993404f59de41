#pragma once

#include "runtime/Component.h"
#include "runtime/Handle.h"

namespace qr {
class Button;
}

namespace quill {

class DraggableBehavior;

// On each dragging icon: the icon removes itself on the next fixed step once its owner has ended or replaced the
// drag (or is gone), so no invisible icon is ever left catching clicks.
class RemoveDragIcon final : public qr::Component {
 public:
  bool initDone = false;
  qr::Ref<DraggableBehavior> draggableBehavior;
  qr::Ref<qr::Button> button;  // the icon's own button, taken when it starts

  void Start() override;
  void FixedUpdate() override;
};

}  // namespace quill
