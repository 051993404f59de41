/*
 * Turns a press on an object into either a tool action or a paused info screen. OnObjectClicked
 * goes through its refusals in order: a press marked to be ignored, build mode, an element not yet
 * activated, and a screen already open; only then does it ask for the screen.
 */
#include "ui/ShowInfoScreenOnObjectClick.h"

#include "elements/IActivateable.h"
#include "flow/GInstance.h"
#include "flow/LevelData.h"
#include "placement/ToolRemovable.h"
#include "runtime/Engine.h"
#include "ui/IngameCanvas.h"
#include "ui/InfoScreenBehavior.h"

namespace quill {

void ShowInfoScreenOnObjectClick::OnPointerDown(qr::PointerEventData&) { OnObjectClicked(); }

void ShowInfoScreenOnObjectClick::OnObjectClicked() {
  if (ignoreNextPointer) {
    ignoreNextPointer = false;
    return;
  }
  LevelData* ld = GInstance::LD(engine());
  if (!qr::Alive(ld)) ld = nullptr;
  if (ld && ld->IsInBuildMode()) {
    // Placing or removing: the press belongs to the placed tool, never to its explanation.
    if (ToolRemovable* removable = gameObject()->GetComponentInParent<ToolRemovable>()) removable->OnObjectClicked();
    return;
  }
  IngameCanvas* hud = ld ? dynamic_cast<IngameCanvas*>(ld->canvas.Get()) : nullptr;
  if (!hud) hud = engine().FindObjectOfType<IngameCanvas>();
  // An object without an IActivateable passes this test; only one that has it and reports not
  // activated stays silent.
  if (const IActivateable* element = GetComponent<IActivateable>(); element && !element->IsActivated()) return;
  if (InfoScreenBehavior::isInfoScreenVisible(engine())) return;
  InfoScreenBehavior::Show(engine(), infoScreenPrefab, hud ? hud->transform() : nullptr, nullptr, nullptr,
                           &objectsToHighlight, mainHighlight.Get(), highlightLayer, normalLayer, true, false);
}

}  // namespace quill
