#pragma once

#include "runtime/Component.h"

namespace quill {

// Spins its object about its own z axis at 300 degrees per second of game time (6 degrees a step of 0.02 s), in
// the fixed step, so it stops with a time scale of 0.
class Rotator : public qr::Component {
 public:
  static constexpr float kDegreesPerSecond = 300;
  void FixedUpdate() override;
};

}  // namespace quill
