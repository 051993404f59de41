#pragma once

#include "runtime/Math.h"

namespace quill {

// What every tool kind does for the drag-and-drop placement (DraggableBehavior) and for tool removal. A tool
// template carries exactly one component implementing it on its root object. The operations are in the order the
// tool kinds list them.
//
// While a tool is positioned its object follows the pointer (snapped to the grid when IsGridBased) and asks
// IsPlaceable() on every move, which also shows the answer (the placing or the not-placeable look); when the
// positioning ends, IsPlaceable() at the final position decides: true places it (OnPlaced), false destroys it.
class IPlaceable {
 public:
  virtual ~IPlaceable() = default;
  // The tool's picture fully visible (its original colour) / invisible (the transparent colour).
  virtual void ActivateImage() = 0;
  virtual void DeactivateImage() = 0;
  virtual bool IsGridBased() const = 0;
  // Whether the tool may stand where it is now; shows the placing look when it may, the not-placeable look when not.
  virtual bool IsPlaceable() = 0;
  // The tool goes live where it stands: normal look, colliders (and animation) on. The connection tool applies
  // itself to a line instead and destroys its own object.
  virtual void OnPlaced() = 0;
  // The player removes the placed tool; called before its object goes.
  virtual void OnRemove() = 0;
  // Added to the pointer's (or the snapped grid) position while the tool is positioned.
  virtual qr::Vector2 GetPlacingOffset() const = 0;
};

}  // namespace quill
