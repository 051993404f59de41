#pragma once

#include <string>

#include "runtime/Component.h"
#include "runtime/Handle.h"
#include "runtime/Math.h"

namespace qr {
class Text;
}

namespace quill {

// A label whose outline is a second copy of the text drawn behind it (`Outline`), so the outline can be
// recoloured on its own. Without an `Outline` copy the main text's own glyph outline stands in for it.
// Authored: "MainText", "Outline" (Text references), "_text" (the text shown at start when not empty) and
// "OutlineColor" (black; applied at start when there is an outline).
class OutlinedText : public qr::Component {
 public:
  qr::Ref<qr::Text> MainText;
  qr::Ref<qr::Text> Outline;
  std::string _text;
  qr::Color OutlineColor = qr::Color::Black();

  // Reads the main text; writing sets both copies.
  std::string text() const;
  void SetText(std::string value);
  qr::Color outlineColor() const;
  void SetOutlineColor(qr::Color c);

  void Awake() override;
};

}  // namespace quill
