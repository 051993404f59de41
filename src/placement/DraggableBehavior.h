#pragma once

#include "placement/ToolInfoScreenData.h"
#include "runtime/Component.h"
#include "runtime/GameObject.h"
#include "runtime/Handle.h"
#include "runtime/Math.h"

namespace qr {
class Canvas;
class RectTransform;
}  // namespace qr

namespace quill {

class IPlaceable;
class LevelData;
class ToolButtonController;

// Takes a tool from its HUD button into the level. One sits on each tool button. Two gestures start it:
//
//  - pointer drag: press on the button and drag; the tool follows the pointer while it is held and is placed where
//    it is released;
//  - click: click the button; the tool stays invisible and still until the pointer moves, then follows it with no
//    button held, and the next click (on the invisible icon under the pointer) places it.
//
// While a tool is positioned the level is in build mode (paused, grid shown, the other tool buttons held
// disabled), and the tool asks IsPlaceable() before each move, so its look is that of the position it had before
// the latest move; at the end IsPlaceable() at the final position decides: placed (one unit of stock used,
// "ui_place_object") or refused (the object destroyed, the stock unchanged, "ui_place_object_fail").
// Grid-based tools snap to the level's grid; the tool's placing offset is added either way. Pointer positions come
// from the event system (the mouse, the first finger of a touch screen, or a replay), in the main camera's world.
//
// A drag left half-finished (only the icon or only the spawned tool left) is swept within two fixed steps.
class DraggableBehavior : public qr::Component {
 public:
  // ---- settings ----
  bool dragOnSurfaces = true;  // the icon moves in the plane of the button's own rectangle (else of the canvas)
  float iconScale = 0.5f;
  ToolInfoScreenData toolInfoScreen;  // shown the first time the tool is taken by a click

  // ---- state ----
  qr::Ref<qr::GameObject> draggingIcon;
  qr::Ref<qr::RectTransform> draggingPlane;
  qr::Ref<ToolButtonController> toolParent;
  qr::Ref<qr::GameObject> draggedObj;  // the tool spawned for this positioning; its IPlaceable is Dragged()
  qr::Ref<LevelData> ld;
  qr::Ref<qr::Canvas> canvas;
  bool isClickBased = false;
  bool isZombie = false;
  bool gotInfoScreenShown = false;
  qr::Vector3 lastMousePos;

  // ---- the canvas's drag notifications (the pointer event is not read) ----
  void OnBeginDrag(qr::PointerEventData& e) override;
  void OnDrag(qr::PointerEventData& e) override;
  void OnEndDrag(qr::PointerEventData& e) override;
  // The same, for bindings in data.
  void BeginDrag();
  void Drag();
  void EndDrag();
  // Bound to the tool button's click.
  void OnClickDragStart();
  // Bound to the dragging icon's click.
  void OnClickDragEnd();
  bool KnowsIcon(const qr::GameObject* obj) const;
  // The IPlaceable on the current spawned tool, or none.
  IPlaceable* Dragged() const;

  void Start() override;
  void FixedUpdate() override;

 private:
  void StartPositioning();
  void SetDraggedPosition();
  void Reposition();
  void StopPositioning();
  void CheckForZombieDrag();
  void BeginClickPositioning();
  qr::Vector2 PointerScreenPosition() const;
};

}  // namespace quill
