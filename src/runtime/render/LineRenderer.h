#pragma once

#include <vector>

#include "runtime/Assets.h"
#include "runtime/Sprite.h"
#include "runtime/render/Renderer.h"

namespace qr {

// How a line is drawn beyond its points and width. The default draws a plain solid line in the renderer's colour.
// Lengths are world units along the line, measured from its first point.
//
// - `color` multiplies the renderer's own colour (alpha included), so one material tints lines of any colour and a
//   line fades by its renderer's colour alone.
// - `texture`: a picture laid along the line, its width along the line and its height across it, repeated every
//   `textureLength` (0: as long as the picture's own shape makes it at the drawn width). The vertex colour tints it.
// - `dashLength` and `gapLength`: drawn pieces and the gaps between them; a dash length of 0 draws the line solid.
//   The line begins `dashOffset` into its pattern (as an SVG stroke's dash offset), so a growing offset moves
//   the dashes towards the first point. Dashes end square at their length. A solid line without a
//   picture reaches half its width past its first and last points (lines meeting end to end leave no gap); dashed
//   and pictured lines end at them.
struct LineMaterial {
  Color color = Color::White();
  Asset<Sprite> texture;
  float textureLength = 0;
  float dashLength = 0;
  float gapLength = 0;
  float dashOffset = 0;
  bool operator==(const LineMaterial&) const = default;
};

// A polyline of constant width (world units): `width` times `widthMultiplier`, so code can thin or thicken a line
// authored at any width (grid lines, a highlight) without knowing it. Points are world positions, or local to the
// object when useWorldSpace is false. `loop` joins the last point back to the first. Corners are mitred, so a
// translucent line is evenly translucent along its whole length.
class LineRenderer : public Renderer {
 public:
  LineRenderer() { kind_ = Kind::Line; }
  std::vector<Vector3> positions;
  float width = 0.1f;
  float widthMultiplier = 1;
  Color color = Color::White();
  bool useWorldSpace = true;
  bool loop = false;
  LineMaterial material;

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
  void SetMaterial(const LineMaterial& m) { material = m; }
  // What is drawn: width x widthMultiplier, never negative.
  float drawnWidth() const {
    float w = width * widthMultiplier;
    return w > 0 ? w : 0;
  }
  // The colour every part of the line is drawn in: the renderer's colour times the material's.
  Color drawnColor() const { return color * material.color; }
  // The points in world space.
  std::vector<Vector2> WorldPoints() const;

  Bounds bounds() const override;
};

}  // namespace qr
