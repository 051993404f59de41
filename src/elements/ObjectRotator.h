#pragma once

#include "runtime/Component.h"
#include "runtime/Handle.h"
#include "runtime/Math.h"

namespace qr {
class GameObject;
}

namespace quill {

// Turns its object by RotationRate degrees per second of game time (per frame, so at the frame's pace) about
// RotationAxis in the object's own frame. The picture is flat: a turn about z is drawn as it is, so an axis out of
// the picture's plane turns it by its z part only ((0, 0, -1) turns it the other way; (1, 0, 0) not at all).
class ObjectRotator : public qr::Component {
 public:
  qr::Ref<qr::GameObject> objectRef;  // its own object, taken when it starts
  float RotationRate = 0;
  qr::Vector3 RotationAxis{0, 0, 1};

  void Start() override;
  void Update() override;
};

}  // namespace quill
