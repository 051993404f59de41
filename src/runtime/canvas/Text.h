#pragma once

#include <string>

#include "runtime/canvas/Graphic.h"

namespace qr {

// A plain text label in DejaVu Sans (bold by default), laid out inside its rectangle. fontSize is in canvas
// units, so labels scale with the canvas. An outline of outlineWidth (canvas units, 0 = none) is drawn around the
// glyphs in outlineColor.
class Text : public Graphic {
 public:
  std::string text;
  int fontSize = 24;
  bool bold = true;
  TextAnchor alignment = TextAnchor::MiddleCenter;
  bool wrap = true;
  Color outlineColor = Color::Black();
  float outlineWidth = 0;

  Text() { color = Color{0.184f, 0.227f, 0.310f, 1}; }
  void SetText(std::string t) { text = std::move(t); }
  const std::string& GetText() const { return text; }

  void Emit(DrawList& out, Rect screen, int outputH, Color tint, const Sprite* swap) const override;
};

}  // namespace qr
