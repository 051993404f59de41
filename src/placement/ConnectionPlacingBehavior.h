#pragma once

#include <vector>

#include "placement/PlaceableTool.h"
#include "runtime/Handle.h"
#include "runtime/ProjectSettings.h"

namespace quill {

class ConnectionLine;

// The connection tool (tool index 2, NetworkTool): it switches on the connection line it is dropped on and does
// not stay in the level. While it is positioned (build mode BM_ToolPlace2) every line that could be switched on
// shows its shadow look (ConnectionLine); the one under the tool shows its hover look and the tool's own picture
// goes, since the line itself shows where it will go; moving off it returns that line to its shadow look. It is not
// grid-based and follows the pointer freely.
//
// IsPlaceable searches PlacingCheckLayer within PlacingCheckRadius of the tool and takes the first visible line
// found (invisible lines are passed over): placeable when that line can be switched on and is not a centre line
// (its object's name contains "CenterLineConnection"). At most one line is hovered at a time. OnPlaced switches the
// first line found on, if it can be, and destroys the tool's object. The template's object name contains
// "ConnectionPlacable", by which a line knows the dragged tool never blocks it.
class ConnectionPlacingBehavior final : public PlaceableTool {
 public:
  // ---- settings ----
  float PlacingCheckRadius = 0.1f;  // world units
  qr::LayerMask PlacingCheckLayer;  // the connection lines' layer

  // ---- state ----
  std::vector<qr::Ref<ConnectionLine>> lastHoveredLines;  // the line shown in its hover look; at most one

  // ---- IPlaceable ----
  bool IsGridBased() const override { return false; }
  bool IsPlaceable() override;
  void OnPlaced() override;
  void OnRemove() override {}
  qr::Vector2 GetPlacingOffset() const override { return {0, 0}; }

  void Start() override;

 private:
  void ClearConnectionsLeft();
  void FindAround();
};

}  // namespace quill
