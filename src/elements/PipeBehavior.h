#pragma once

#include "elements/IActivateable.h"
#include "runtime/Assets.h"
#include "runtime/Component.h"
#include "runtime/Handle.h"
#include "runtime/Math.h"
#include "runtime/Sprite.h"

namespace qr {
class GameObject;
class LineRenderer;
class SpriteRenderer;
}  // namespace qr

namespace quill {

class IdeaBehavior;

// A pipe carries ideas along a fixed path of straight segments. The path is the points of the line renderer on
// the pipe's own object, read as offsets from the pipe object's world position (its rotation and scale do not
// apply); that renderer is never drawn in play. Segment k runs from point k-1 to point k. An idea that a
// PipeBehaviorStarter takes in travels point 0 to 1, 1 to 2, ... (each segment at the idea's pipe rate, whatever
// its length); after the last point it goes on into nextPipe (from that pipe's point 0 to 1) when there is a
// visible one, or leaves the pipe, jumping to its position plus exitVector when the pipe is a turbo pipe (or by
// the idea's own setting for ordinary pipes). The pipe keeps no state per idea: where an idea is lives in the idea
// (its path object and movement index), so any number can travel one pipe at once.
//
// A pipe may start hidden and be revealed by a progress step (IActivateable). A hidden pipe takes no ideas, and a
// hidden nextPipe ends the path of the pipe before it. Look: with UseHiddenSprite a hidden pipe shows HiddenSprite
// and its fan decoration is off, a visible one NormalSprite with its fans; without it the sprite renderer is off
// while hidden.
class PipeBehavior final : public qr::Component, public IActivateable {
 public:
  // ---- settings ----
  bool IsHidden = false;  // then internal
  bool UseHiddenSprite = true;
  bool ColliderDisabledWhenHidden = true;  // declared like the platform's; nothing of the pipe reads it
  qr::Asset<qr::Sprite> HiddenSprite;
  qr::Asset<qr::Sprite> NormalSprite;
  qr::Ref<qr::SpriteRenderer> spriteRenderer;  // none: the first sprite renderer among the pipe's children
  qr::Ref<PipeBehavior> nextPipe;
  // World units from where an idea leaves the pipe to the landing point of its exit jump.
  qr::Vector3 exitVector{1, 0, 0};
  qr::Ref<qr::GameObject> FanModules;  // decoration shown only while the pipe is visible
  bool IsTurboPipe = false;  // ideas move at the turbo rate and always jump out

  // ---- internal ----
  qr::Ref<qr::LineRenderer> lineRenderer;  // the path holder on the pipe's own object

  // ---- IActivateable ----
  // Reveals a hidden pipe: full opacity, "event_levelobject_appears" through the sound player on its own object,
  // the visible look. A visible pipe stays as it is, silent.
  void Activate() override;
  void DeActivate() override {}
  bool IsActivated() const override { return !IsHidden; }
  bool CanBeActivated() const override { return true; }

  // Starts `idea` on the segment after path point `lastIndex` (0 from the starter; the index the idea reached at
  // the end of each segment). At the last point it starts the next pipe's first segment instead, with that pipe as
  // the path object and index 1, or answers false (no next pipe, a hidden one, or one without points): the idea
  // then leaves. The segment's length is passed as its scale, and this pipe's turbo setting as the trip's, so the
  // first segment of a next pipe runs as the pipe before it. False for no idea, no path, or an index off the path.
  bool SetNextLine(IdeaBehavior* idea, int lastIndex);

  // The world position of path point i (the pipe object's position plus the stored point).
  qr::Vector3 PathPoint(int i) const;
  int PathPointCount() const;

  void Awake() override;
  void Start() override;

 private:
  void TakeLineRenderer();
  void RefreshLook();
};

}  // namespace quill
