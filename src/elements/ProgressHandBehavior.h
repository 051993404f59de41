#pragma once

#include <cstdint>

#include "runtime/Component.h"
#include "runtime/Handle.h"

namespace qr {
class Collider2D;
class Transform;
}  // namespace qr

namespace quill {

class LevelData;

// A progress item lying in the level. The first idea that touches its trigger area collects it: the item flies to
// the idea's CollectMoveToPos (and follows it there), adds one progress step to the level, and once the HUD's
// progress bar has shown that step it hands out the step's benefit (the level's ProgressBenefits entry for the
// step: reveals ObjectsToActivate through IActivateable, adds ToolAmmounts to the tool stock with
// "event_toolcount_increase") and removes itself.
//
// Lying -> collected (flying) -> finished (waiting for the bar) -> gone; each transition happens once, and a
// second idea touching the item changes nothing. While the level is paused the item stands still and does not
// finish; it may still be touched then, and flies once the level runs again.
class ProgressHandBehavior : public qr::Component {
 public:
  // ---- settings ----
  float MoveTowardSpeed = 0.05f;  // world units per fixed step (not scaled by the step length)
  bool FinishOnPauseEnd = true;   // never add the step while the level is paused

  // ---- state ----
  bool wasCollected = false;
  bool collectionSequenceStarted = false;  // set on the first unpaused fixed step after collection
  qr::Ref<qr::Transform> target;           // the collecting idea's CollectMoveToPos
  qr::Ref<LevelData> ld;                   // the current level, taken when the item starts
  bool finished = false;                   // the progress step has been added
  // The step this item added: its benefit is that step's, even when later steps were added while the bar was
  // still showing this one. 0 until it finishes.
  int32_t progressStep = 0;
  bool benefitHandedOut = false;

  // Adds the progress step (once, and not while paused with FinishOnPauseEnd). Called when the item arrives.
  void OnFinished();
  // Hands out the benefit of the item's step and removes the item; the progress bar calls it once it has shown the
  // step (or the step's explanation has closed). Runs once.
  void OnFinishedAction();

  void Start() override;
  void FixedUpdate() override;
  void OnTriggerEnter2D(qr::Collider2D& other) override;
};

}  // namespace quill
