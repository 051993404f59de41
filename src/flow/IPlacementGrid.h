#pragma once

namespace quill {

// The placement grid as the level controller sees it: shown exactly while the level is in build mode, by toggling.
// The grid renderer component implements it; LevelData's "grid" field names it.
class IPlacementGrid {
 public:
  virtual ~IPlacementGrid() = default;
  virtual void ToggleGrid() = 0;
};

}  // namespace quill
