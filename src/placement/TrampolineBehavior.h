#pragma once

#include "placement/PlaceableTool.h"
#include "runtime/Handle.h"
#include "runtime/ProjectSettings.h"
#include "runtime/Transform.h"

namespace qr {
class Animator;
class AudioSource;
class Collider2D;
}  // namespace qr

namespace quill {

class ISoundPlayer;

// The trampoline: a grid-based tool that throws ideas over gaps and walls. The throwing is its jump trigger
// (TrampolineTriggerBehavior, on the same template); this component is the tool: the placement rule, the look, and
// the bounce (the animator trigger "Bounce", whose clip calls PlayTrampolineSound at the frame the pad gives).
// While positioned, its animation is off and its trigger, blocking and ladder colliders are off; OnPlaced makes
// them live.
//
// Placement rule (IsPlaceable), where foreign means "not the trampoline's own object or below it"; every refusal
// shows NotPlaceableSprite at once:
//   1. bottomCheck must be set (refused with the look unchanged otherwise);
//   2. clearance: the box centred on the trampoline, at angle 0, half as wide and half as high as its sprite's
//      world bounds, holds no foreign collider in PlacingCheckLayerMask;
//   3. support: the circle of checkRadius at bottomCheck finds colliders in PlacementLayerMask; taken in the order
//      found, one whose object or an ancestor has a revealed PlatformBase or a GroundBehaviour is a support, one
//      with a LadderBehavior refuses at once (a ladder under the foot refuses even beside a support), any other is
//      passed over; none found, or no support, refuses;
//   4. free cell: the same box centred on the snapped grid point (the position minus PlacingOffset) holds no
//      foreign collider in PlacementLayerMask.
// Plain ground without a GroundBehaviour does not hold a trampoline, nor does a hidden platform.
class TrampolineBehavior final : public PlaceableTool {
 public:
  // ---- settings ----
  qr::Ref<qr::Collider2D> triggerCollider2d;  // the jump trigger's area
  qr::Ref<qr::Collider2D> blockingCollider;   // solid
  qr::Ref<qr::Collider2D> ladderCollider;     // reaches into the support below, where a ladder's top test looks
  qr::Vector2 PlacingOffset;
  qr::LayerMask PlacingCheckLayerMask;
  qr::Ref<qr::Transform> bottomCheck;
  float checkRadius = 0.1f;  // world units
  qr::LayerMask PlacementLayerMask;
  qr::Ref<qr::Animator> anim;
  qr::Ref<ISoundPlayer> sounds;  // the bounce sound's table; none: the sound player on its own object

  // ---- state ----
  qr::Ref<qr::AudioSource> audio;  // the audio source of its own object, taken when it starts

  // ---- IPlaceable ----
  bool IsGridBased() const override { return true; }
  bool IsPlaceable() override;
  void OnPlaced() override;
  // Its trigger lets the ideas waiting in its queue walk on (they would stand there for good otherwise).
  void OnRemove() override;
  qr::Vector2 GetPlacingOffset() const override { return PlacingOffset; }

  // Sets the animator trigger "Bounce". The idea calls it when its arc onto the trampoline's bounce point ends.
  void PlayTrampolineAnimation();
  // "bulb_trampoline" from `sounds` on `audio`; called by the bounce clip.
  void PlayTrampolineSound();

  void Start() override;

 private:
  void SetColliders(bool on);
};

}  // namespace quill
