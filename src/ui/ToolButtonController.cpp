/*
 * Keeps a tool button's label, picture and clickability in step with the stock and the level's
 * placeables table. SetToolAmount is the main way in and passes on to SetEnabledImage, while
 * HasTool vetoes clicking when the table has no prefab at toolIndex. Awake must run before the
 * first amount arrives, or the button would not be switched.
 */
#include "ui/ToolButtonController.h"

#include "flow/GInstance.h"
#include "flow/LevelData.h"
#include "runtime/animation/Animator.h"
#include "runtime/canvas/Button.h"
#include "runtime/canvas/Image.h"
#include "runtime/canvas/Text.h"
#include "ui/OutlinedText.h"

namespace quill {

void ToolButtonController::Awake() {
  // Taken here rather than at start: the HUD, which may start first, already sets the amount.
  button = GetComponent<qr::Button>();
  anim = GetComponent<qr::Animator>();
}

void ToolButtonController::Start() {
  if (OutlinedText* title = TitleElement.Get()) title->SetText(ToolTitle);
}

bool ToolButtonController::HasTool() const {
  const LevelData* ld = GInstance::LD(engine());
  return ld && toolIndex >= 0 && toolIndex < static_cast<int>(ld->placeables.size()) &&
         static_cast<bool>(ld->placeables[static_cast<size_t>(toolIndex)].prefab);
}

void ToolButtonController::SetToolAmount(int v) {
  // ToolAmount starts at 0, so a first stock of 0 has to pass here, or the button would not be
  // switched off.
  if (v != 0 && v == ToolAmount) return;
  ToolAmount = v;
  if (qr::Text* label = AmountElement.Get()) label->SetText(std::to_string(v) + "x");
  // Set here as well because SetEnabledImage returns early, before touching the button, when there
  // is no level, image or table entry.
  if (qr::Button* b = button.Get()) b->SetInteractable(v > 0 && HasTool());
  SetEnabledImage(v > 0);
}

void ToolButtonController::SetEnabledImage(bool active) {
  const LevelData* ld = GInstance::LD(engine());
  qr::Image* image = btnImage.Get();
  if (!ld || !image || toolIndex < 0 || toolIndex >= static_cast<int>(ld->placeables.size())) return;
  active = active && HasTool();
  if (qr::Button* b = button.Get()) b->SetInteractable(active);
  const SPlaceableTool& tool = ld->placeables[static_cast<size_t>(toolIndex)];
  const auto& sprite = active ? tool.uiSpriteEnabled : tool.uiSpriteDisabled;
  if (sprite) image->sprite = sprite;
}

void ToolButtonController::SetDisabled(bool value) {
  if (qr::Button* b = button.Get()) b->SetInteractable(!value && HasTool());
  SetEnabledImage(!value);
}

void ToolButtonController::PlayIncreaseAnimation() {
  if (qr::Animator* a = anim.Get()) a->SetTrigger("Increase");
}

}  // namespace quill
