#pragma once

#include "runtime/Component.h"
#include "runtime/Handle.h"
#include "runtime/Math.h"

namespace qr {
class Button;
}

namespace quill {

class OutlinedText;

// Greys a button label's outline while the button is not interactable (its own flag). Authored: "ButtonElement",
// "OutlinedTextElement", "DisabledColor" (grey 0.5). The label's outline colour at start is the enabled look;
// a button that starts disabled gets a black outline until its state is next applied.
class ButtonTextUpdate : public qr::Component {
 public:
  qr::Ref<qr::Button> ButtonElement;
  qr::Ref<OutlinedText> OutlinedTextElement;
  qr::Color DisabledColor{0.5f, 0.5f, 0.5f, 1};

  qr::Color defaultOutlineColor = qr::Color::Black();
  bool lastInteractibleValue = false;

  void Start() override;
  void Update() override;
};

}  // namespace quill
