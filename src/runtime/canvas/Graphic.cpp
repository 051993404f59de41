/*
 * Looks up a graphic's rectangle and canvas afresh on each call, and adds the rectangle at Awake
 * when the object lacks one.
 */
#include "runtime/canvas/Graphic.h"

#include "runtime/GameObject.h"
#include "runtime/canvas/Canvas.h"
#include "runtime/canvas/RectTransform.h"

namespace qr {

RectTransform* Graphic::rectTransform() const { return GetComponent<RectTransform>(); }

Canvas* Graphic::canvas() const { return gameObject()->GetComponentInParent<Canvas>(); }

void Graphic::Awake() {
  if (!rectTransform()) gameObject()->AddComponent<RectTransform>();
}

}  // namespace qr
