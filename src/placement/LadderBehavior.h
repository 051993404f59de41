#pragma once

#include <vector>

#include "placement/PlaceableTool.h"
#include "runtime/ProjectSettings.h"
#include "runtime/Transform.h"

namespace qr {
class Collider2D;
}

namespace quill {

class IdeaBehavior;

// The ladder: a grid-based tool that lets ideas climb from a floor to a visible platform above. Its own collider
// is the climbing area (a trigger); ideas that touch its lower half are listed, and one inside the middle tenth of
// the area starts climbing; an idea that leaves the area stops climbing.
//
// Placement rule (IsPlaceable): the test points must be set; the box half the size of the sprite, centred on the
// ladder, must be clear of colliders in PlacingCheckLayerMask that are not the ladder's own; the foot test (a
// circle of checkRadius at bottomCheck, BottomTopMask) must find any collider of another object; the top test (the
// same circle at topCheck) must find a revealed PlatformBase and no stopper or trampoline. Ground without a
// PlatformBase holds a ladder's foot but never its top, and a hidden platform holds nothing.
//
// Climbing through the top: the platforms that hold the ladder's top (found when it is placed) do not block the
// ideas that climb this ladder, so an idea rises through the end of the platform and leaves the area standing in
// it; it then hops out onto the platform (StopClimb on ground). The collision comes back when the idea leaves the
// area or the ladder is removed.
class LadderBehavior final : public PlaceableTool {
 public:
  // ---- settings ----
  qr::Ref<qr::Collider2D> blockingCollider;  // on only while placed; what other tools' tests see of a ladder
  bool ignoreTriggerExitOnPause = true;
  qr::LayerMask PlacingCheckLayerMask;
  qr::Ref<qr::Transform> topCheck;
  qr::Ref<qr::Transform> bottomCheck;
  float checkRadius = 0.1f;  // world units
  qr::LayerMask BottomTopMask;
  qr::Vector2 PlacementOffset;

  // ---- state ----
  qr::Ref<qr::Collider2D> collider2d;  // the climbing area, taken when it starts
  // Ideas that have been in the lower half of the area, in order of arrival, until they leave it (each once).
  std::vector<qr::Ref<IdeaBehavior>> ideas;

  // ---- IPlaceable ----
  bool IsGridBased() const override { return true; }
  bool IsPlaceable() override;
  void OnPlaced() override;
  // Every listed idea that still exists stops climbing; the list is emptied.
  void OnRemove() override;
  qr::Vector2 GetPlacingOffset() const override { return PlacementOffset; }

  void Start() override;
  void OnTriggerStay2D(qr::Collider2D& other) override;
  void OnTriggerExit2D(qr::Collider2D& other) override;
  void OnDestroy() override;

 private:
  void StartClimbing(IdeaBehavior& idea);
  void PassThroughTop(IdeaBehavior& idea, bool pass);
  // The platform colliders that held the top when the ladder was placed.
  std::vector<qr::Ref<qr::Collider2D>> topSupports_;
};

}  // namespace quill
