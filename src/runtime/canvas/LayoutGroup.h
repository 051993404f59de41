#pragma once

#include "runtime/Component.h"

namespace qr {

class RectTransform;

// Space kept free inside a layout group's rectangle, in canvas units.
struct RectOffset {
  float left = 0, right = 0, top = 0, bottom = 0;
};

// Stacks the active children of its object from the top down, `spacing` apart inside `padding`: each child is
// anchored to the top (anchors y 1, pivot y 1) and keeps its own height (sizeDelta.y); with childControlWidth it
// also spans the width between the paddings, otherwise it keeps its width and is centred. Arranged in every layout
// pass, before the children are laid out, so rows added or hidden by code take their places in the next pass.
// Inactive children take no place.
class VerticalLayoutGroup : public Component {
 public:
  RectOffset padding;
  float spacing = 0;
  bool childControlWidth = true;

  // The height the children need: paddings, their heights and the spaces between them.
  float PreferredHeight() const;
  // Places the children inside the object's rectangle (called by the layout pass).
  void Arrange();

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
};

enum class FitMode { Unconstrained, PreferredSize };

// Sizes its object's height to what a VerticalLayoutGroup on the same object needs (verticalFit PreferredSize), in
// every layout pass before the object is laid out, so a scroll view's content grows with its rows. The object
// should not stretch vertically (anchors y equal): its height is then its sizeDelta.y.
class ContentSizeFitter : public Component {
 public:
  FitMode verticalFit = FitMode::Unconstrained;

  void Fit(RectTransform& rt) const;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace qr
