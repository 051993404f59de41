#include "placement/DraggableBehavior.h"

#include "flow/FlowHooks.h"
#include "flow/GInstance.h"
#include "flow/LevelData.h"
#include "placement/GridRenderer.h"
#include "placement/IPlaceable.h"
#include "placement/PlaceableTool.h"
#include "placement/RemoveDragIcon.h"
#include "runtime/Engine.h"
#include "runtime/canvas/Button.h"
#include "runtime/canvas/Canvas.h"
#include "runtime/canvas/EventSystem.h"
#include "runtime/canvas/Image.h"
#include "runtime/canvas/RectTransform.h"
#include "runtime/physics/Physics2D.h"
#include "runtime/render/Camera.h"
#include "ui/IngameCanvas.h"
#include "ui/ToolButtonController.h"

namespace quill {

namespace {

// The connection tool's index: positioning it switches the level to the build mode in which connection lines show
// where they can be switched on.
constexpr int kNetworkToolIndex = static_cast<int>(EToolIndex::NetworkTool);

IngameCanvas* HudOf(LevelData* level) { return level ? dynamic_cast<IngameCanvas*>(level->canvas.Get()) : nullptr; }

}  // namespace

void DraggableBehavior::Start() {
  toolParent = PlaceableTool::FindInParents<ToolButtonController>(gameObject());
  ld = GInstance::LD(engine());
  if (IngameCanvas* hud = HudOf(ld.Get())) canvas = hud->canvas;
  if (!canvas) canvas = PlaceableTool::FindInParents<qr::Canvas>(gameObject());
}

IPlaceable* DraggableBehavior::Dragged() const {
  qr::GameObject* go = draggedObj.Get();
  return go ? go->GetComponent<IPlaceable>() : nullptr;
}

bool DraggableBehavior::KnowsIcon(const qr::GameObject* obj) const {
  return obj && draggingIcon && draggingIcon.Get() == obj;
}

void DraggableBehavior::FixedUpdate() {
  CheckForZombieDrag();
  if (isClickBased) Reposition();
}

// ---- pointer drag ---------------------------------------------------------------------------------------------

void DraggableBehavior::OnBeginDrag(qr::PointerEventData& e) {
  // A drag is no click: releasing over the button again must not start a click-based positioning as well.
  e.eligibleForClick = false;
  BeginDrag();
}

void DraggableBehavior::OnDrag(qr::PointerEventData&) { Drag(); }
void DraggableBehavior::OnEndDrag(qr::PointerEventData&) { EndDrag(); }

void DraggableBehavior::BeginDrag() {
  if (isClickBased) return;
  LevelData* level = GInstance::LD(engine());
  if (level && level->buildMode() == EBuildMode::BM_Remove) return;
  StartPositioning();
}

void DraggableBehavior::Drag() {
  if (!isClickBased) Reposition();
}

void DraggableBehavior::EndDrag() {
  if (!isClickBased) StopPositioning();
}

// ---- click-based drag -----------------------------------------------------------------------------------------

void DraggableBehavior::BeginClickPositioning() {
  isClickBased = true;
  StartPositioning();
  // A refused start would leave the button deaf to every later click and drag; it stays ready instead.
  if (!draggingIcon) isClickBased = false;
}

void DraggableBehavior::OnClickDragStart() {
  if (isClickBased) return;
  GInstance* gi = GInstance::Get(engine());
  const bool skip = gi && gi->SkipTutorials();
  if (!toolInfoScreen.infoScreenPrefab || gotInfoScreenShown || skip || !FlowHooks::showInfoScreen) {
    BeginClickPositioning();
    return;
  }
  gotInfoScreenShown = true;
  InfoScreenRequest request;
  request.prefab = toolInfoScreen.infoScreenPrefab;
  if (qr::Canvas* c = canvas.Get()) request.parent = c->transform();
  qr::Ref<DraggableBehavior> self(this);
  request.onContinue = [self] {
    if (DraggableBehavior* d = self.Get()) d->BeginClickPositioning();
  };
  request.objectsToHighlight = toolInfoScreen.objectsToHighlight;
  request.mainHighlight = toolInfoScreen.mainHighlight;
  request.highlightLayer = toolInfoScreen.highlightLayer;
  request.normalLayer = toolInfoScreen.normalLayer;
  request.pause = true;
  request.tutorial = false;
  FlowHooks::showInfoScreen(engine(), request);
}

void DraggableBehavior::OnClickDragEnd() {
  if (!isClickBased) return;
  isClickBased = false;
  StopPositioning();
}

// ---- positioning ----------------------------------------------------------------------------------------------

qr::Vector2 DraggableBehavior::PointerScreenPosition() const {
  // The primary pointer: the mouse, or the first finger while multi-touch is off.
  if (qr::EventSystem* es = qr::EventSystem::Of(engine()))
    if (const qr::PointerEventData* p = es->pointer(0)) return p->position;
  return {};
}

void DraggableBehavior::StartPositioning() {
  LevelData* level = GInstance::LD(engine());
  ToolButtonController* tool = toolParent.Get();
  qr::Canvas* hudCanvas = canvas.Get();
  if (!hudCanvas || !level || !tool) return;
  const int index = tool->toolIndex;
  if (index < 0 || index >= static_cast<int>(level->placeables.size())) return;
  SPlaceableTool& entry = level->placeables[static_cast<size_t>(index)];
  if (!entry.prefab || entry.currentAmmount <= 0) return;

  lastMousePos = {0, 0, 0};
  if (IngameCanvas* hud = HudOf(level)) hud->DisableToolBtns(tool);
  level->SetBuildMode(true);
  if (index == kNetworkToolIndex) level->SetBuildMode(EBuildMode::BM_ToolPlace2);

  // The icon is invisible but takes clicks: it sits under the pointer, last among the canvas's children so that it
  // is hit first, and its click ends a click-based positioning.
  qr::GameObject* icon = engine().CreateObject("icon", hudCanvas->transform());
  icon->transform()->SetLocalScale({iconScale, iconScale, 0});
  auto* rect = icon->AddComponent<qr::RectTransform>();
  if (auto* own = GetComponent<qr::RectTransform>()) rect->sizeDelta = own->sizeDelta;
  auto* image = icon->AddComponent<qr::Image>();
  if (auto* buttonImage = GetComponent<qr::Image>()) image->sprite = buttonImage->sprite;
  image->color = qr::Color::Clear();
  auto* button = icon->AddComponent<qr::Button>();
  button->transition = qr::Transition::None;
  qr::Ref<DraggableBehavior> self(this);
  button->onClickEvent.AddListener([self] {
    if (DraggableBehavior* d = self.Get()) d->OnClickDragEnd();
  });
  auto* remover = icon->AddComponent<RemoveDragIcon>();
  remover->draggableBehavior = this;
  remover->initDone = true;
  draggingIcon = icon;

  draggingPlane = dragOnSurfaces ? GetComponent<qr::RectTransform>() : hudCanvas->GetComponent<qr::RectTransform>();
  SetDraggedPosition();

  draggedObj = engine().Instantiate(entry.prefab);
  if (IPlaceable* placeable = Dragged(); placeable && isClickBased) placeable->DeactivateImage();
}

void DraggableBehavior::SetDraggedPosition() {
  qr::GameObject* icon = draggingIcon.Get();
  qr::RectTransform* plane = draggingPlane.Get();
  if (!icon || !plane) return;
  // UI objects' world positions are screen pixels, so the pointer's screen point lies on the plane as it is.
  const qr::Vector2 screen = PointerScreenPosition();
  icon->transform()->SetPosition({screen.x, screen.y, plane->transform()->position().z});
  icon->transform()->SetRotation(plane->transform()->rotation());
}

void DraggableBehavior::Reposition() {
  const bool visible = FlowHooks::isInfoScreenVisible && FlowHooks::isInfoScreenVisible(engine());
  if (draggingIcon) SetDraggedPosition();
  qr::GameObject* obj = draggedObj.Get();
  IPlaceable* placeable = Dragged();
  LevelData* level = GInstance::LD(engine());
  GridRenderer* grid = level ? dynamic_cast<GridRenderer*>(level->grid.Get()) : nullptr;
  if (!obj || !placeable || !grid) return;
  qr::Camera* cam = qr::Camera::main(engine());
  if (!cam) return;

  const qr::Vector2 screen = PointerScreenPosition();
  qr::Vector3 p = cam->ScreenToWorldPoint({screen.x, screen.y, 0});
  p.z = obj->transform()->position().z;

  if (isClickBased) {
    // After a click the tool waits until the pointer moves away from where it was; while an info screen is open
    // it stands still, and once the screen has closed it waits for the pointer to move again.
    if (lastMousePos == qr::Vector3{0, 0, 0}) lastMousePos = p;
    if (visible && !(lastMousePos == p)) lastMousePos = p;
    if (visible || lastMousePos == p) return;
  }

  placeable->ActivateImage();
  // Refreshes the look for the position the tool has before this move; the answer is not used here.
  placeable->IsPlaceable();
  const qr::Vector2 offset = placeable->GetPlacingOffset();
  qr::Vector3 target{p.x + offset.x, p.y + offset.y, p.z};
  if (placeable->IsGridBased()) {
    const qr::Vector3 g = grid->GetGridPosition(p);
    target = {g.x + offset.x, g.y + offset.y, g.z};
  }
  obj->transform()->SetPosition(target);
}

void DraggableBehavior::StopPositioning() {
  if (!draggingIcon || !draggedObj) return;
  qr::GameObject* obj = draggedObj.Get();
  IPlaceable* placeable = Dragged();
  draggedObj = nullptr;
  engine().Destroy(draggingIcon.Get());
  draggingIcon = nullptr;

  LevelData* level = GInstance::LD(engine());
  if (level) {
    level->SetBuildMode(EBuildMode::BM_None);
    level->SetBuildMode(false);
  }
  ToolButtonController* tool = toolParent.Get();
  if (placeable && level) {
    const int index = tool ? tool->toolIndex : -1;
    const bool valid = index >= 0 && index < static_cast<int>(level->placeables.size());
    if (placeable->IsPlaceable() && valid) {
      int& stock = level->placeables[static_cast<size_t>(index)].currentAmmount;
      stock -= 1;
      tool->SetToolAmount(stock);
      level->CountPlacement(index);
      level->OnPlacingSuccess();
      placeable->OnPlaced();
      // The placed tool's colliders stand where it was dropped before the next physics step or query.
      qr::Physics2D::SyncTransforms(engine());
    } else {
      level->placementsRefused += 1;
      level->OnPlacingFail();
      engine().Destroy(obj);
    }
  }
  if (IngameCanvas* hud = HudOf(level)) hud->EnableToolBtnRefs();
  lastMousePos = {0, 0, 0};
}

void DraggableBehavior::CheckForZombieDrag() {
  qr::GameObject* icon = draggingIcon.Get();
  qr::GameObject* obj = draggedObj.Get();
  if (static_cast<bool>(icon) == static_cast<bool>(obj)) return;
  if (!isZombie) {
    isZombie = true;
    return;
  }
  engine().Destroy(icon ? icon : obj);
  isZombie = false;
}

}  // namespace quill
