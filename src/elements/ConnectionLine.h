#pragma once

#include <memory>
#include <vector>

#include "agent/IRideLine.h"
#include "elements/IActivateable.h"
#include "runtime/Assets.h"
#include "runtime/Component.h"
#include "runtime/Handle.h"
#include "runtime/Math.h"
#include "runtime/Sprite.h"
#include "runtime/render/LineRenderer.h"

namespace qr {
class Collider2D;
class GameObject;
class Renderer;
class SpriteRenderer;
}  // namespace qr

namespace quill {

class IdeaBehavior;
class StakeholderBehavior;

// An edge of the level's network, of one of three kinds told apart by its stakeholder references:
//
// - between two stakeholders (startStakeholder left, endStakeholder right): from a top point of the left one to a
//   top point of the right one. Levels never hold these by hand: the stakeholders make them from their
//   connection lists when the level loads (StakeholderBehavior);
// - a start connection of one stakeholder (parentStakeholder only): from a point on the ground beside it up to
//   its top; ideas walking there board it (ConnectionLineMovementStarter);
// - the centre line of a stakeholder with two top points (parentStakeholder only), across its top.
//
// A visible line starts switched off. While the connection tool is dragged (build mode BM_ToolPlace2) every line
// that could be switched on shows its shadow look; the line under the tool shows its hover look; dropping the tool
// there switches it on (Activate): drawn, attached to its stakeholders' side slots, its placement blocker solid.
// Removing it in remove mode switches it off again (DeActivate), which ends the ride of any idea on it at once. A
// line that is not visible (IsLineVisible false) is never drawn, cannot be switched and counts as always on.
//
// Looks: a sprite line is a stretched sprite (two world units long at scale 1); a line-renderer line
// (UseLineRenderer) draws the ride's own curve, from StartPosition through BezierPoint to EndPosition, raised by
// LineRenderOffset, with a material per look. Every look goes to the sprite renderer when there is one (sprite
// and tint) and, with UseLineRenderer, to the line renderer's material: normal = IngameRenderMaterial, shadow =
// ShadowRenderMaterial, hover = PlaceableRenderMaterial (a material left unset is not applied). The shadow and
// hover looks are shown by whichever renderer draws the line. There is no level editor: the editing-time looks
// (EditorRenderMaterial, sprite lines at 30% opacity) are kept as settings but never shown; at run time every
// line looks as in play.
//
// When it starts, every line is fitted to its ends (Strech), whichever renderer draws it, so that its object's
// orientation (the boarding direction test), its collider and its blocker follow the line.
class ConnectionLine final : public qr::Component, public IActivateable, public IRideLine {
 public:
  // ---- settings ----
  qr::Ref<qr::SpriteRenderer> spriteRenderer;  // none: the first sprite renderer among the line's children
  qr::Ref<qr::GameObject> BezierPoint;         // the control point of a ride along the line
  qr::Ref<qr::Collider2D> placementBlocker;    // enabled only while the line is on
  std::shared_ptr<qr::LineMaterial> EditorRenderMaterial;  // never shown: there is no level editor
  std::shared_ptr<qr::LineMaterial> IngameRenderMaterial;
  std::shared_ptr<qr::LineMaterial> ShadowRenderMaterial;
  std::shared_ptr<qr::LineMaterial> PlaceableRenderMaterial;
  bool DisabledOnStart = true;
  bool UseLineRenderer = false;
  bool IsLineVisible = true;
  qr::Asset<qr::Sprite> normalSprite;
  qr::Asset<qr::Sprite> PlaceableSprite;
  qr::Asset<qr::Sprite> ShadowSprite;
  qr::Color normalBlendColor = qr::Color::White();
  qr::Color ShadowBlendColor = qr::Color::White();
  // World units from the ride's curve to the drawn line: a riding idea hangs by its hands below the line.
  qr::Vector3 LineRenderOffset;
  int LineRenderSegments = 16;  // straight pieces the drawn curve is made of

  // ---- ends and stakeholders ----
  qr::Vector3 StartPosition{-0.5f, 0, 0};  // left end (between stakeholders) or ground end (start connection)
  qr::Vector3 EndPosition{0.5f, 0, 0};
  qr::Ref<StakeholderBehavior> startStakeholder;
  qr::Ref<StakeholderBehavior> endStakeholder;
  qr::Ref<StakeholderBehavior> parentStakeholder;  // setting: the owner of a start connection or centre line

  // ---- internal ----
  qr::Ref<qr::LineRenderer> lineRenderer;  // the one on the line's own object
  bool isStartConnection = false;
  bool isLineActivated = false;
  bool isActivatable = true;

  // ---- properties ----
  void SetIsStartConnection(bool value) { isStartConnection = value; }
  void SetIsActivatable(bool value) { isActivatable = value; }
  // The world position of BezierPoint, or the zero vector without one.
  qr::Vector3 MovementBezierPoint() const;

  // ---- IActivateable ----
  void Activate() override;
  void DeActivate() override;
  // The line's object is active and the line is invisible or switched on. (Also IRideLine's question.)
  bool IsActivated() const override;
  bool CanBeActivated() const override;

  // Whether the line could be switched on now; with setPlaceableSprite a line that could shows its hover look.
  // A line that could not shows its shadow look when a placed tool blocks it or its stakeholders cannot take it.
  bool CanBeActivated(bool setPlaceableSprite);
  // Back from the hover look to the shadow look (a visible line that is off).
  void StopHover();

  // Places the line between two stakeholders: left = the one with the smaller x (`to` on a tie), its ends the two
  // top points that face each other. Nothing when either is missing or the line already has both.
  void SetStartEnd(StakeholderBehavior* from, StakeholderBehavior* to);
  // Fits the line's object to its ends: at their midpoint, its local x axis along the line and never towards
  // decreasing x, its x scale half the length. Redraws a line-renderer line.
  void Strech();

  // ---- IRideLine ----
  // Where an idea whose ride on this line ended at lastEndPoint goes next: the stakeholder at that end routes it
  // (StakeholderBehavior::GetConnectionLine); a start connection ridden down to its ground end lets the idea walk
  // on (the line ends the ride itself and answers true). With a next line the idea starts on it from the end
  // nearer lastEndPoint, at the local x scale of this line. False: no next line, the idea ends its ride.
  bool SetNextLine(IdeaBehavior* idea, qr::Vector3 lastEndPoint) override;

  // The end nearer basePosition (EndPosition on a tie), and the other end (StartPosition on a tie).
  qr::Vector3 GetStart(qr::Vector3 basePosition) const;
  qr::Vector3 GetEnd(qr::Vector3 basePosition) const;

  // The renderer that draws the line: the line renderer with UseLineRenderer, else the sprite renderer.
  qr::Renderer* DrawingRenderer() const;

  void Start() override;
  void FixedUpdate() override;

 private:
  enum class Look { Normal, Shadow, Hover };
  void ShowLook(Look look);
  void SetDrawn(bool on);
  void RedrawLine();
  bool AllParentsActive() const;
  // A placed tool stands across the blocker's area.
  bool BlockedByPlacedTool();
  void TakeRenderers();
  std::vector<qr::Collider2D*> hits_;
};

}  // namespace quill
