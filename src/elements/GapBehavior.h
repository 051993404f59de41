#pragma once

#include "runtime/Component.h"
#include "runtime/Handle.h"

namespace quill {

// A gap in the floor: a trigger area that kills every live idea whose own object (not its sensor child) enters it.
// The info-screen fields are authored for a hint the gap may one day show; the gap itself only kills.
class GapBehavior final : public qr::Component {
 public:
  qr::Ref<qr::Component> infoScreen;  // an info-screen opener; read by no logic yet
  bool showOnlyOnce = false;
  bool wasShown = false;

  void OnTriggerEnter2D(qr::Collider2D& other) override;
};

}  // namespace quill
