/*
 * Hands the two settings to the animator, looked up afresh on each call; an object without one is
 * left alone.
 */
#include "elements/JumpingIdeaBulbController.h"

#include "runtime/GameObject.h"
#include "runtime/animation/Animator.h"

namespace quill {

void JumpingIdeaBulbController::Apply() {
  bulbAnimator = GetComponent<qr::Animator>();
  qr::Animator* a = bulbAnimator.Get();
  if (!a) return;
  a->SetFloat("JumpSpeed", AnimSpeedFactor);
  a->SetFloat("CycleOffset", AnimCycleOffset);
}

}  // namespace quill
