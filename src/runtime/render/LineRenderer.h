#pragma once

#include <vector>

#include "runtime/render/Renderer.h"

namespace qr {

// A polyline of constant width (world units): `width` times `widthMultiplier`, so code can thin or thicken a line
// authored at any width (grid lines, a highlight) without knowing it. Points are world positions, or local to the
// object when useWorldSpace is false. `loop` joins the last point back to the first.
class LineRenderer : public Renderer {
 public:
  LineRenderer() { kind_ = Kind::Line; }
  std::vector<Vector3> positions;
  float width = 0.1f;
  float widthMultiplier = 1;
  Color color = Color::White();
  bool useWorldSpace = true;
  bool loop = false;

  int positionCount() const { return static_cast<int>(positions.size()); }
  void SetPositionCount(int n) { positions.resize(n < 0 ? 0 : static_cast<size_t>(n)); }
  void SetPosition(int index, Vector3 p) {
    if (index >= 0 && index < positionCount()) positions[static_cast<size_t>(index)] = p;
  }
  Vector3 GetPosition(int index) const {
    return index >= 0 && index < positionCount() ? positions[static_cast<size_t>(index)] : Vector3{};
  }
  void SetPositions(std::vector<Vector3> p) { positions = std::move(p); }
  void SetWidth(float w) { width = w; }
  void SetWidthMultiplier(float k) { widthMultiplier = k; }
  // What is drawn: width x widthMultiplier, never negative.
  float drawnWidth() const {
    float w = width * widthMultiplier;
    return w > 0 ? w : 0;
  }
  // The points in world space.
  std::vector<Vector2> WorldPoints() const;

  Bounds bounds() const override;
};

}  // namespace qr
