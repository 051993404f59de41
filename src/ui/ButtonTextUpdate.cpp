#include "ui/ButtonTextUpdate.h"

#include "runtime/canvas/Button.h"
#include "ui/OutlinedText.h"

namespace quill {

void ButtonTextUpdate::Start() {
  OutlinedText* label = OutlinedTextElement.Get();
  qr::Button* button = ButtonElement.Get();
  if (label) defaultOutlineColor = label->outlineColor();
  if (button) lastInteractibleValue = button->interactable;
  // Black, not DisabledColor: a button that starts disabled looks it only once its state is applied per frame.
  if (label && button && !button->interactable) label->SetOutlineColor(qr::Color::Black());
}

void ButtonTextUpdate::Update() {
  OutlinedText* label = OutlinedTextElement.Get();
  qr::Button* button = ButtonElement.Get();
  if (!label || !button) return;
  if (button->interactable != lastInteractibleValue) lastInteractibleValue = button->interactable;
  label->SetOutlineColor(button->interactable ? defaultOutlineColor : DisabledColor);
}

}  // namespace quill
