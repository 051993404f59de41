#pragma once

#include "runtime/Component.h"

namespace qr {

// Fades and switches off interaction for a whole subtree.
class CanvasGroup : public Component {
 public:
  float alpha = 1;
  bool interactable = true;
  bool blocksRaycasts = true;
  bool ignoreParentGroups = false;
};

}  // namespace qr
