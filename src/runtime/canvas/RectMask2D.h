#pragma once

#include "runtime/Component.h"

namespace qr {

// Clips everything below its object to its object's rectangle: what lies outside is neither drawn nor hit, and a
// graphic wholly outside costs nothing to draw (a scroll view's viewport over a long list). Masks nest: an element
// under two is clipped to what both show. The object's own graphic is not clipped.
class RectMask2D : public Component {
 public:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace qr
