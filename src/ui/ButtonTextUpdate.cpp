#include "ui/ButtonTextUpdate.h"

#include "runtime/canvas/Button.h"
#include "ui/OutlinedText.h"

namespace quill {

void ButtonTextUpdate::Start() {
  OutlinedText* label = OutlinedTextElement.Get();
  qr::Button* button = ButtonElement.Get();
  if (label) defaultOutlineColor = label->outlineColor();
  if (button) lastInteractibleValue = button->interactable;
  // A button that starts disabled keeps a black outline until its state first changes; DisabledColor marks a
  // button that was switched off during play.
  if (label && button && !button->interactable) label->SetOutlineColor(qr::Color::Black());
}

void ButtonTextUpdate::Update() {
  OutlinedText* label = OutlinedTextElement.Get();
  qr::Button* button = ButtonElement.Get();
  if (!label || !button) return;
  // Only on a change, so whatever else colours the outline in between is left alone.
  if (button->interactable == lastInteractibleValue) return;
  lastInteractibleValue = button->interactable;
  label->SetOutlineColor(button->interactable ? defaultOutlineColor : DisabledColor);
}

}  // namespace quill
