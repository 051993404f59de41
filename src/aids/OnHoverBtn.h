#pragma once

#include "runtime/Component.h"
#include "runtime/Handle.h"

namespace qr {
class GameObject;
}

namespace quill {

// Shows or hides an overlay while the pointer is over the object: with UseOverlayObject, entering sets
// OverlayObject active exactly when EnableOverlayOnHover is set, leaving exactly when it is not (so an overlay can
// appear on hover, or a picture disappear). The object's own image stops taking pointer hits when it starts: the
// pointer is caught by what lies on it (its label, a child), and the overlay over it does not flicker.
class OnHoverBtn : public qr::Component {
 public:
  bool UseOverlayObject = false;
  bool EnableOverlayOnHover = false;
  qr::Ref<qr::GameObject> OverlayObject;

  void Start() override;
  void OnPointerEnter(qr::PointerEventData& e) override;
  void OnPointerExit(qr::PointerEventData& e) override;
};

}  // namespace quill
