#pragma once

#include "runtime/Component.h"
#include "runtime/Handle.h"
#include "runtime/Sprite.h"
#include "runtime/Math.h"
#include "runtime/render/RenderTypes.h"

namespace qr {

class Canvas;
class RectTransform;
class Selectable;

// Base of UI elements that draw: a colour and whether the element takes pointer hits (raycastTarget). Needs a
// RectTransform on its object (one is added at Awake when missing) and a Canvas above it to be drawn.
class Graphic : public Component {
 public:
  Color color = Color::White();
  bool raycastTarget = true;

  void SetColor(Color c) { color = c; }
  void SetRaycastTarget(bool v) { raycastTarget = v; }
  RectTransform* rectTransform() const;
  // The nearest canvas at or above the object; none when it has none.
  Canvas* canvas() const;

  void Awake() override;

  // Adds this element's drawing for a screen rectangle (pixels, origin bottom left). `tint` multiplies its colour
  // (a control's state look and the canvas groups' alpha); `swap` replaces its sprite when set.
  virtual void Emit(DrawList& out, Rect screen, int outputH, Color tint, const Sprite* swap) const = 0;

 private:
  friend class Selectable;
  friend class CanvasSystem;
  Ref<Selectable> driver_;  // the control whose state look this graphic shows
};

}  // namespace qr
