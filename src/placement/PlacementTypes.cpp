/*
 * Makes the placement components, their settings and their callable operations known to the
 * registry under string names. RegisterPlacementTypes is the single entry and runs three groups:
 * dragging and removal, the tool kinds, and the grid. Each type gets one builder whose chained
 * calls pair a string with a member pointer, so renaming a C++ member leaves the registered name
 * as it was. Members that code fills at run time, such as a ladder's list of ideas, are left
 * unbound.
 */
#include "GameTypes.h"

#include "placement/ConnectionPlacingBehavior.h"
#include "placement/DraggableBehavior.h"
#include "placement/ERemovableBehavior.h"
#include "placement/GridBehavior.h"
#include "placement/GridRenderer.h"
#include "placement/LadderBehavior.h"
#include "placement/PlaceableTool.h"
#include "placement/RemoveDragIcon.h"
#include "placement/StopperBehavior.h"
#include "placement/TrampolineBehavior.h"
#include "placement/ToolInfoScreenData.h"
#include "placement/ToolRemovable.h"
#include "runtime/Bindings.h"
#include "runtime/Registry.h"
#include "flow/ISoundPlayer.h"
#include "runtime/animation/Animator.h"
#include "runtime/physics/Collider2D.h"
#include "runtime/render/SpriteRenderer.h"

namespace quill {

namespace {

// The look every tool kind shares, bound the same way on each.
template <class C>
qr::TypeBuilder<C>& ToolLook(qr::TypeBuilder<C>& b) {
  // A template because each kind needs a builder of its own type and its own OnPlaced and
  // OnRemove. It returns the builder it was given, so the caller goes on chaining the fields of
  // that kind. A shared setting added here reaches the ladder, the stopper and the trampoline
  // together.
  return b.Field("spriteRenderer", &C::spriteRenderer)
      .Field("NormalSprite", &C::NormalSprite)
      .Field("PlacingSprite", &C::PlacingSprite)
      .Field("NotPlaceableSprite", &C::NotPlaceableSprite)
      .Field("originalColor", &C::originalColor)
      .Field("transparentColor", &C::transparentColor)
      .Operation("ActivateImage", &C::ActivateImage)
      .Operation("DeactivateImage", &C::DeactivateImage)
      .Operation("OnPlaced", &C::OnPlaced)
      .Operation("OnRemove", &C::OnRemove);
}

void RegisterTools(qr::Registry& r) {
  // The builder is kept in a named variable because ToolLook takes a non-const reference, which a
  // temporary cannot bind to. Positive() qualifies the field just before it, here checkRadius, so
  // a new field must not be put between the two.
  auto ladder = r.Component<LadderBehavior>("LadderBehavior");
  ToolLook(ladder)
      .Field("blockingCollider", &LadderBehavior::blockingCollider)
      .Field("ignoreTriggerExitOnPause", &LadderBehavior::ignoreTriggerExitOnPause)
      .Field("PlacingCheckLayerMask", &LadderBehavior::PlacingCheckLayerMask)
      .Field("topCheck", &LadderBehavior::topCheck)
      .Field("bottomCheck", &LadderBehavior::bottomCheck)
      .Field("checkRadius", &LadderBehavior::checkRadius)
      .Positive()
      .Field("BottomTopMask", &LadderBehavior::BottomTopMask)
      .Field("PlacementOffset", &LadderBehavior::PlacementOffset);

  // There is no offset field, unlike the other two kinds, because the stopper's GetPlacingOffset
  // returns a fixed zero. Its collider2d is not bound either: Start takes it from the stopper's
  // own object.
  auto stopper = r.Component<StopperBehavior>("StopperBehavior");
  ToolLook(stopper)
      .Field("blockingCollider", &StopperBehavior::blockingCollider)
      .Field("ladderCollider", &StopperBehavior::ladderCollider)
      .Field("PlacingCheckLayerMask", &StopperBehavior::PlacingCheckLayerMask)
      .Field("bottomCheck", &StopperBehavior::bottomCheck)
      .Field("checkRadius", &StopperBehavior::checkRadius)
      .Positive()
      .Field("PlacementLayerMask", &StopperBehavior::PlacementLayerMask)
      .Field("LadderLayerMask", &StopperBehavior::LadderLayerMask);

  // The offset is called PlacingOffset here but PlacementOffset on the ladder, so data written for
  // one kind does not fit the other by name.
  auto trampoline = r.Component<TrampolineBehavior>("TrampolineBehavior");
  ToolLook(trampoline)
      .Field("triggerCollider2d", &TrampolineBehavior::triggerCollider2d)
      .Field("blockingCollider", &TrampolineBehavior::blockingCollider)
      .Field("ladderCollider", &TrampolineBehavior::ladderCollider)
      .Field("PlacingOffset", &TrampolineBehavior::PlacingOffset)
      .Field("PlacingCheckLayerMask", &TrampolineBehavior::PlacingCheckLayerMask)
      .Field("bottomCheck", &TrampolineBehavior::bottomCheck)
      .Field("checkRadius", &TrampolineBehavior::checkRadius)
      .Positive()
      .Field("PlacementLayerMask", &TrampolineBehavior::PlacementLayerMask)
      .Field("anim", &TrampolineBehavior::anim)
      .Field("sounds", &TrampolineBehavior::sounds)
      .Operation("PlayTrampolineAnimation", &TrampolineBehavior::PlayTrampolineAnimation)
      .Operation("PlayTrampolineSound", &TrampolineBehavior::PlayTrampolineSound);

  // The connection tool has no normal look: it goes when it is placed.
  using C = ConnectionPlacingBehavior;
  // Written out instead of going through ToolLook, which would also bind NormalSprite. A shared
  // setting added to ToolLook therefore has to be added here by hand if this tool needs it too.
  r.Component<C>("ConnectionPlacingBehavior")
      .Field("spriteRenderer", &C::spriteRenderer)
      .Field("PlacingSprite", &C::PlacingSprite)
      .Field("NotPlaceableSprite", &C::NotPlaceableSprite)
      .Field("originalColor", &C::originalColor)
      .Field("transparentColor", &C::transparentColor)
      .Field("PlacingCheckRadius", &C::PlacingCheckRadius)
      .Positive()
      .Field("PlacingCheckLayer", &C::PlacingCheckLayer)
      .Operation("ActivateImage", &C::ActivateImage)
      .Operation("DeactivateImage", &C::DeactivateImage)
      .Operation("OnPlaced", &C::OnPlaced)
      .Operation("OnRemove", &C::OnRemove);
}

void RegisterPlacing(qr::Registry& r) {
  // These two names are the values ToolRemovable's RemoveBehavior can be given by name. A new
  // enumerator needs an entry here as well as a case in ToolRemovable::OnObjectClicked, whose
  // default branch returns without removing anything.
  r.Enum<ERemovableBehavior>("ERemovableBehavior",
                             {{"E_REMOVE", ERemovableBehavior::E_REMOVE}, {"E_DISABLE", ERemovableBehavior::E_DISABLE}});
  // A plain struct and not a component, hence Record.
  r.Record<ToolInfoScreenData>("ToolInfoScreenData")
      .Field("infoScreenPrefab", &ToolInfoScreenData::infoScreenPrefab)
      .Field("objectsToHighlight", &ToolInfoScreenData::objectsToHighlight)
      .Field("mainHighlight", &ToolInfoScreenData::mainHighlight)
      .Field("normalLayer", &ToolInfoScreenData::normalLayer)
      .Field("highlightLayer", &ToolInfoScreenData::highlightLayer);

  // The three drag operations drop the "On" in C++: "OnBeginDrag" calls BeginDrag, "OnDrag" calls
  // Drag and "OnEndDrag" calls EndDrag. The click pair has the same name on both sides.
  r.Component<DraggableBehavior>("DraggableBehavior")
      .Field("dragOnSurfaces", &DraggableBehavior::dragOnSurfaces)
      .Field("iconScale", &DraggableBehavior::iconScale)
      .Positive()
      .Field("toolInfoScreen", &DraggableBehavior::toolInfoScreen)
      .Operation("OnBeginDrag", &DraggableBehavior::BeginDrag)
      .Operation("OnDrag", &DraggableBehavior::Drag)
      .Operation("OnEndDrag", &DraggableBehavior::EndDrag)
      .Operation("OnClickDragStart", &DraggableBehavior::OnClickDragStart)
      .Operation("OnClickDragEnd", &DraggableBehavior::OnClickDragEnd);
  // Nothing is bound, so initDone and draggableBehavior have to be set from code; until initDone
  // is true the icon's fixed step does nothing.
  r.Component<RemoveDragIcon>("RemoveDragIcon");

  // disableTarget_ is left out because Start works it out from ToRemoveIfNotSelf.
  // EnableHighlight's default argument does not travel with a member pointer, so a call through
  // the pointer has to pass the flag.
  r.Component<ToolRemovable>("ToolRemovable")
      .Field("RemoveBehavior", &ToolRemovable::RemoveBehavior)
      .Field("ToRemoveIfNotSelf", &ToolRemovable::ToRemoveIfNotSelf)
      .Field("spriteRenderer", &ToolRemovable::spriteRenderer)
      .Field("normalLayer", &ToolRemovable::normalLayer)
      .Field("highlightLayer", &ToolRemovable::highlightLayer)
      .Operation("OnObjectClicked", &ToolRemovable::OnObjectClicked)
      .Operation("EnableHighlight", &ToolRemovable::EnableHighlight);
}

void RegisterGrid(qr::Registry& r) {
  // NotNegative() lets a line width of 0 through, where Positive() on the other types' sizes would
  // not.
  r.Component<GridRenderer>("GridRenderer")
      .Field("GridLineWidth", &GridRenderer::GridLineWidth)
      .NotNegative()
      .Field("GridWidth", &GridRenderer::GridWidth)
      .Field("GridPositionZ", &GridRenderer::GridPositionZ)
      .Field("GridLinePrefab", &GridRenderer::GridLinePrefab)
      .Field("GridLinesParent", &GridRenderer::GridLinesParent)
      .Operation("ToggleGrid", &GridRenderer::ToggleGrid)
      .Operation("SetGridWidth", &GridRenderer::SetGridWidth);
  r.Component<GridBehavior>("GridBehavior");
}

}  // namespace

// A new placement type has to be added to one of these groups to be registered. PlaceableTool
// itself is in none of them: it is abstract, and its settings are bound through each concrete
// kind.
void RegisterPlacementTypes(qr::Registry& r) {
  RegisterPlacing(r);
  RegisterTools(r);
  RegisterGrid(r);
}

}  // namespace quill
