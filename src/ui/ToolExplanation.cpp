/*
 * Hands a level's tool explanation to the matching HUD button once, at start. It goes from the
 * level's canvas to the button at toolIndex and on to that button's DraggableBehavior; a gap at
 * any link ends in one logged warning.
 */
#include "ui/ToolExplanation.h"

#include "flow/GInstance.h"
#include "flow/LevelData.h"
#include "placement/DraggableBehavior.h"
#include "runtime/Engine.h"
#include "runtime/Log.h"
#include "ui/IngameCanvas.h"
#include "ui/ToolButtonController.h"

namespace quill {

void ToolExplanation::Start() {
  LevelData* ld = GInstance::LD(engine());
  auto* hud = qr::Alive(ld) ? dynamic_cast<IngameCanvas*>(ld->canvas.Get()) : nullptr;
  ToolButtonController* button = nullptr;
  if (hud && toolIndex >= 0 && toolIndex < static_cast<int>(hud->toolBtnRefs.size()))
    button = hud->toolBtnRefs[static_cast<size_t>(toolIndex)].Get();
  DraggableBehavior* draggable = button ? button->gameObject()->GetComponentInChildren<DraggableBehavior>() : nullptr;
  if (!draggable) {
    qr::Log::Warning("ToolExplanation: the HUD has no tool button " + std::to_string(toolIndex) +
                     " to explain; nothing is shown");
    return;
  }
  draggable->toolInfoScreen = explanation;
  // The fallback goes into the button's copy, so explanation itself stays as authored.
  if (!draggable->toolInfoScreen.mainHighlight) draggable->toolInfoScreen.mainHighlight = button->gameObject();
}

}  // namespace quill
