/*
 * Each fixed step computes the position afresh from the rest position and the game time, so
 * rounding never builds up; Start has to capture originalPos before the first step uses it.
 */
#include "elements/ImageSineMovement.h"

#include <cmath>

#include "runtime/Engine.h"
#include "runtime/Transform.h"

namespace quill {

qr::Vector3 ImageSineMovement::PositionAt(double t) const {
  const float x = MoveAxisX ? static_cast<float>(std::sin(MoveSpeedX * t)) * MoveDistanceX : 0.0f;
  const float y = MoveAxisY ? static_cast<float>(std::sin(MoveSpeedY * t)) * MoveDistanceY : 0.0f;
  return originalPos + qr::Vector3{x, y, 0};
}

void ImageSineMovement::Start() { originalPos = transform()->position(); }

void ImageSineMovement::FixedUpdate() { transform()->SetPosition(PositionAt(engine().time().GameTime())); }

}  // namespace quill
