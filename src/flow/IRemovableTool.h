#pragma once

namespace quill {

// A placed tool that the player may remove. Its removal marker implements this and adds itself to
// LevelData::removableTools; the controller highlights every one while build mode is BM_Remove.
class IRemovableTool {
 public:
  virtual ~IRemovableTool() = default;
  virtual void EnableHighlight(bool shouldHighlight) = 0;
};

}  // namespace quill
