#pragma once

#include <vector>

#include "flow/IPlacementGrid.h"
#include "runtime/Component.h"
#include "runtime/GameObject.h"
#include "runtime/Handle.h"
#include "runtime/Math.h"
#include "runtime/Template.h"

namespace quill {

// The placement grid: snaps grid-based tools to cell centres and draws the cell borders while the level is in
// build mode (positioning a tool, or remove mode). The lines are built once when the grid starts, for the picture
// the main camera shows at that moment (they do not follow later camera moves), and again on SetGridWidth.
//
// Snapping cuts toward zero: x = w/2 + w * trunc(x / w), likewise y, so every x with -w < x < w lands on w/2 and
// the two cells beside 0 share one column (and one row). With the camera at a whole-number position the lines lie
// on the cell borders and snapped tools stand in the middle of the cells.
class GridRenderer final : public qr::Component, public IPlacementGrid {
 public:
  // ---- settings ----
  float GridLineWidth = 0.1f;  // a fraction of the cell size
  float GridWidth = 1;         // cell size, world units
  float GridPositionZ = 0;
  qr::TemplateRef GridLinePrefab;            // one line: an object with a two-point line renderer
  qr::Ref<qr::GameObject> GridLinesParent;   // shown and hidden as a whole; none: the grid's own object

  // ---- state ----
  float LineWidth = 0;  // GridLineWidth x GridWidth, set when the lines are built
  std::vector<qr::Ref<qr::GameObject>> gridLines;
  float minX = 0, maxX = 0, minY = 0, maxY = 0;  // the picture's extent around the camera

  qr::Vector3 GetGridPosition(qr::Vector3 checkPos) const;
  // Shows the lines exactly while the current level is in build mode; touches the object only when that differs.
  void ToggleGrid() override;
  float GetGridWidth() const { return GridWidth; }
  // A width above 0 becomes the cell size; any width rebuilds the lines.
  void SetGridWidth(float val);
  // Room the builder sets aside for the lines: trunc(width / w) + trunc(height / w) + 1. With the camera off a
  // whole number a loop can make one line more than its term; the store grows for it.
  int LineStoreSize() const;

  void Start() override;

 private:
  void RecreateGrid();
  void CreateLine(int& index, qr::Vector3 p0, qr::Vector3 p1);
};

}  // namespace quill
