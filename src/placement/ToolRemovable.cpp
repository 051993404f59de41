/*
 * Carries a press on a removable object through to its removal. Start enters the object in the
 * level's removableTools; a press arrives through OnPointerDown or a direct call to
 * OnObjectClicked, has to pass the remove-mode check, and then branches on RemoveBehavior. Both
 * branches, when they complete, share the exit from remove mode at the end.
 */
#include "placement/ToolRemovable.h"

#include <algorithm>

#include "elements/IActivateable.h"
#include "flow/GInstance.h"
#include "flow/LevelData.h"
#include "placement/IIgnoreNextPointer.h"
#include "placement/IPlaceable.h"
#include "runtime/Engine.h"
#include "runtime/render/Renderer.h"

namespace quill {

namespace {
const char* LayerName(SelectableSortingLayer layer) {
  // Any layer other than GameInfoLayer gives "Default", so a new enumerator needs its own case
  // here.
  return layer == SelectableSortingLayer::GameInfoLayer ? "GameInfoLayer" : "Default";
}
}  // namespace

void ToolRemovable::Start() {
  disableTarget_ = ToRemoveIfNotSelf ? ToRemoveIfNotSelf : qr::Ref<qr::GameObject>(gameObject());
  if (LevelData* ld = GInstance::LD(engine())) ld->removableTools.emplace_back(this);
}

IActivateable* ToolRemovable::ToDisable() const {
  qr::GameObject* go = disableTarget_.Get();
  return go ? go->GetComponent<IActivateable>() : nullptr;
}

void ToolRemovable::OnPointerDown(qr::PointerEventData&) { OnObjectClicked(); }

void ToolRemovable::OnObjectClicked() {
  LevelData* ld = GInstance::LD(engine());
  if (!ld || !ld->IsInBuildMode() || ld->buildMode() != EBuildMode::BM_Remove) return;
  if (IPlaceable* tool = GetComponent<IPlaceable>()) tool->OnRemove();
  for (IIgnoreNextPointer* opener : gameObject()->GetComponentsInChildren<IIgnoreNextPointer>(true))
    opener->IgnoreNextPointer();

  switch (RemoveBehavior) {
    case ERemovableBehavior::E_DISABLE: {
      IActivateable* element = ToDisable();
      // Returns before the counter, so toolsRemoved counts real switch-offs: two presses on one
      // active element add 1, as long as it stays off between them.
      if (!element || !element->IsActivated()) return;
      element->DeActivate();
      ld->toolsRemoved += 1;
      break;
    }
    case ERemovableBehavior::E_REMOVE: {
      // Only this branch drops the entry, since a disabled object stays in the level and can be
      // removed again once it is active.
      std::erase_if(ld->removableTools, [&](const qr::Ref<IRemovableTool>& r) { return r.Get() == this; });
      ld->toolsRemoved += 1;
      ld->OnRemovePlaceable();
      engine().Destroy(ToRemoveIfNotSelf ? ToRemoveIfNotSelf.Get() : gameObject());
      break;
    }
    default: return;
  }
  ld->SetBuildMode(false);
  ld->SetBuildMode(EBuildMode::BM_None);
}

void ToolRemovable::EnableHighlight(bool shouldEnable) {
  if (qr::Renderer* r = spriteRenderer.Get()) r->SetSortingLayerName(LayerName(shouldEnable ? highlightLayer : normalLayer));
}

}  // namespace quill
