#pragma once

#include "runtime/Component.h"
#include "runtime/Math.h"

namespace quill {

// A gentle sway: every fixed step the object stands at its rest position (its world position when it started) plus
// sin(MoveSpeedX x t) x MoveDistanceX along x when MoveAxisX is set, and the same along y, t being the game time in
// seconds. Following game time, the sway stops while the time scale is 0.
class ImageSineMovement : public qr::Component {
 public:
  float MoveDistanceX = 16, MoveDistanceY = 16;  // in the units of the object's position
  float MoveSpeedX = 1, MoveSpeedY = 1;          // radians per second
  bool MoveAxisX = false, MoveAxisY = false;
  qr::Vector3 originalPos;

  // Where the sway puts the object at game time t.
  qr::Vector3 PositionAt(double t) const;

  void Start() override;
  void FixedUpdate() override;
};

}  // namespace quill
