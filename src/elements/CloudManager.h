#pragma once

#include "runtime/Component.h"
#include "runtime/Handle.h"

namespace qr {
class GameObject;
}

namespace quill {

class JumpingIdeaBulbController;

// A drifting cloud: one place to set its size, its speed and its place in the drift. When the cloud is created it
// hands cloudSpeed and cloudOffset to its controller (as AnimSpeedFactor and AnimCycleOffset, before the
// controller passes them on to the animator) and scales cloudObject to cloudSize. Without both references it does
// nothing. (An editor would do this while the level is authored; data here is the authored state, so it happens
// as the scene is made.)
class CloudManager : public qr::Component {
 public:
  float cloudSize = 1.0f;
  float cloudSpeed = 0.005f;
  float cloudOffset = 0;
  qr::Ref<JumpingIdeaBulbController> cloudAnimProperties;
  qr::Ref<qr::GameObject> cloudObject;

  void Apply();
  void Awake() override { Apply(); }
};

}  // namespace quill
