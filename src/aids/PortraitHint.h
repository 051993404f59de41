#pragma once

#include "runtime/Component.h"
#include "runtime/Handle.h"

namespace qr {
class GameObject;
}

namespace quill {

// Shows `hint` (an overlay over the picture: "turn the screen back") exactly while the screen is not in landscape,
// when the game instance holds the game paused; the overlay takes the pointer, so nothing under it seems to work
// and not answer. Checked every frame, as the pause is.
class PortraitHint : public qr::Component {
 public:
  qr::Ref<qr::GameObject> hint;

  void Awake() override;
  void Update() override;

 private:
  void Apply();
};

}  // namespace quill
