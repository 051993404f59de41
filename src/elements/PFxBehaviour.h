#pragma once

#include "runtime/Component.h"

namespace quill {

// A one-shot effect object, such as the sparkle of a platform being revealed. The element that owns it keeps the
// object inactive until the moment comes and then activates it, which starts whatever the effect's template
// authors (an animation, particles). The effect removes itself: its animation or particle events call DestroyPFx
// when it has played. The game's code never calls it.
class PFxBehaviour : public qr::Component {
 public:
  // Destroys the effect's own object.
  void DestroyPFx();
};

}  // namespace quill
