#pragma once

#include "runtime/Component.h"
#include "runtime/Handle.h"

namespace quill {

class GridRenderer;
class LevelData;

// Keeps the grid's lines shown exactly while the level is in build mode, checked every fixed step, besides the
// level controller's ToggleGrid on every change of build mode. It can only do so while its own object is active:
// put the lines under a child (GridLinesParent) rather than on the grid's own object.
class GridBehavior final : public qr::Component {
 public:
  qr::Ref<GridRenderer> gridRenderer;  // on its own object, taken when it starts
  qr::Ref<LevelData> ld;               // the current level controller, taken when it starts

  void Start() override;
  void FixedUpdate() override;
};

}  // namespace quill
