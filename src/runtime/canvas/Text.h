#pragma once

#include <string>

#include "runtime/canvas/Graphic.h"

namespace qr {

// A plain text label in DejaVu Sans (bold by default), laid out inside its rectangle. fontSize is in canvas
// units, so labels scale with the canvas. An outline of outlineWidth (canvas units, 0 = none) is drawn around the
// glyphs in outlineColor. A one-line label (wrap off) runs past its box when its text is too long; with ellipsis
// set it is cut instead, at a whole character, and ends in "…" within the box (a name the player typed, in a
// list). `text` keeps the whole text either way.
class Text : public Graphic {
 public:
  std::string text;
  int fontSize = 24;
  bool bold = true;
  TextAnchor alignment = TextAnchor::MiddleCenter;
  bool wrap = true;
  Color outlineColor = Color::Black();
  float outlineWidth = 0;
  bool ellipsis = false;

  Text() { color = Color{0.184f, 0.227f, 0.310f, 1}; }
  void SetText(std::string t) { text = std::move(t); }
  const std::string& GetText() const { return text; }

  void Emit(DrawList& out, Rect screen, int outputH, Color tint, const Sprite* swap) const override;

 private:
  // What a cut text draws as: measured once for a text, size and box width, not in every frame.
  const std::string& Fitted(int pixelSize, float width) const;
  mutable std::string fittedFrom_, fitted_;
  mutable int fittedSize_ = 0;
  mutable float fittedWidth_ = -1;
};

}  // namespace qr
