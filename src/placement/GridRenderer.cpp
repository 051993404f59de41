#include "placement/GridRenderer.h"

#include <cmath>

#include "flow/GInstance.h"
#include "flow/LevelData.h"
#include "runtime/Engine.h"
#include "runtime/render/Camera.h"
#include "runtime/render/LineRenderer.h"

namespace quill {

qr::Vector3 GridRenderer::GetGridPosition(qr::Vector3 checkPos) const {
  const float w = GridWidth > 0 ? GridWidth : 1;
  return {w / 2 + w * std::trunc(checkPos.x / w), w / 2 + w * std::trunc(checkPos.y / w), checkPos.z};
}

void GridRenderer::Start() {
  if (!GridLinesParent) GridLinesParent = gameObject();
  // The picture the main camera shows, never the window: a letterboxed camera sees the same in every window.
  if (auto rect = qr::Camera::MainWorldRect(engine())) {
    maxX = rect->width / 2;
    minX = -maxX;
    maxY = rect->height / 2;
    minY = -maxY;
  }
  RecreateGrid();
  // The level controller hid the lines when the level started, which may have been before they existed.
  ToggleGrid();
}

void GridRenderer::ToggleGrid() {
  qr::GameObject* lines = GridLinesParent.Get();
  if (!lines) return;
  LevelData* ld = GInstance::LD(engine());
  const bool show = ld && ld->IsInBuildMode();
  if (lines->activeSelf() != show) lines->SetActive(show);
}

void GridRenderer::SetGridWidth(float val) {
  if (val > 0) GridWidth = val;
  RecreateGrid();
}

int GridRenderer::LineStoreSize() const {
  const float w = GridWidth > 0 ? GridWidth : 1;
  return static_cast<int>(std::trunc((maxX - minX) / w)) + static_cast<int>(std::trunc((maxY - minY) / w)) + 1;
}

void GridRenderer::RecreateGrid() {
  if (!(GridWidth > 0)) GridWidth = 1;
  const float w = GridWidth;
  LineWidth = GridLineWidth * w;
  for (size_t i = gridLines.size(); i-- > 0;)
    if (qr::GameObject* line = gridLines[i].Get()) engine().Destroy(line);
  gridLines.clear();
  gridLines.reserve(static_cast<size_t>(std::max(0, LineStoreSize())));
  int index = 0;

  qr::Vector3 cam{};
  if (qr::Camera* c = qr::Camera::main(engine())) cam = c->transform()->position();
  const float cx = cam.x, cy = cam.y;
  for (float x = w * std::trunc(minX / w) + std::trunc(cx); x < cx + maxX; x += w)
    CreateLine(index, {x, cy + minY, GridPositionZ}, {x, cy + maxY, GridPositionZ});
  for (float y = w * std::trunc(minY / w) + std::trunc(cy); y < cy + maxY; y += w)
    CreateLine(index, {cx + minX, y, GridPositionZ}, {cx + maxX, y, GridPositionZ});
}

void GridRenderer::CreateLine(int& index, qr::Vector3 p0, qr::Vector3 p1) {
  qr::GameObject* parent = GridLinesParent.Get();
  qr::GameObject* line =
      GridLinePrefab ? engine().Instantiate(GridLinePrefab, parent ? parent->transform() : nullptr) : nullptr;
  if (static_cast<int>(gridLines.size()) <= index) gridLines.resize(static_cast<size_t>(index) + 1);
  gridLines[static_cast<size_t>(index)] = line;
  if (line)
    if (auto* r = line->GetComponent<qr::LineRenderer>(); r && r->positionCount() >= 2) {
      r->SetPosition(0, p0);
      r->SetPosition(1, p1);
      // The drawn width. (A width multiplier on the line renderer, once the runtime has one, takes this value.)
      r->SetWidth(LineWidth);
    }
  ++index;
}

}  // namespace quill
