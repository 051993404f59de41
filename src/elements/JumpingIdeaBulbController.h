#pragma once

#include "runtime/Component.h"
#include "runtime/Handle.h"

namespace qr {
class Animator;
}

namespace quill {

// A bouncing decoration bulb (or any looping decoration): hands its pace and its place in the cycle to the
// animator on its object, as the float parameters "JumpSpeed" (AnimSpeedFactor) and "CycleOffset"
// (AnimCycleOffset, a fraction of the cycle, 0 to 1), which the animation's state reads as its speed and cycle
// offset (speedParameter, cycleOffsetParameter: docs/animation.md). So one animation serves every bulb of a menu,
// each at its own pace and out of step with the others.
class JumpingIdeaBulbController : public qr::Component {
 public:
  qr::Ref<qr::Animator> bulbAnimator;
  float AnimSpeedFactor = 1.0f;
  float AnimCycleOffset = 0;

  // Pushes the settings to the animator (at start, and when a CloudManager changes them).
  void Apply();
  void Start() override { Apply(); }
};

}  // namespace quill
