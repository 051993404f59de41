#pragma once

#include "runtime/Component.h"

namespace qr {

// Where the player's ears are (usually on the camera) for sources with a spatial blend. Without one the listener
// is at the world origin. The first enabled listener counts.
class AudioListener : public Component {
 public:
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace qr
