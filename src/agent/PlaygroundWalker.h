#pragma once

#include "runtime/Component.h"
#include "runtime/Handle.h"
#include "runtime/ProjectSettings.h"

namespace quill {

class CharacterController2D;

// Walks a character controller back and forth for the physics playground: it turns around whenever the box in front
// of it finds an obstacle, and hops when `hopEvery` steps have passed (0 = never).
class PlaygroundWalker final : public qr::Component {
 public:
  float speed = 4;        // the amount handed to Move per second of fixed steps
  int direction = 1;      // +1 right, -1 left
  qr::Ref<qr::Transform> forwardCheck;
  qr::Vector2 forwardSize{0.1f, 0.4f};
  qr::LayerMask obstacleMask;
  int hopEvery = 0;

  void Start() override;
  void FixedUpdate() override;

 private:
  qr::Ref<CharacterController2D> controller_;
  long long steps_ = 0;
};

}  // namespace quill
