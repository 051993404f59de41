/*
 * Brings a line's points into world space and boxes them in for the renderer's bounds, with the
 * box widened by half the drawn width on each side.
 */
#include "runtime/render/LineRenderer.h"

#include <algorithm>

#include "runtime/Transform.h"

namespace qr {

std::vector<Vector2> LineRenderer::WorldPoints() const {
  std::vector<Vector2> out;
  out.reserve(positions.size());
  for (const Vector3& p : positions) out.push_back(useWorldSpace ? Vector2(p) : Vector2(transform()->TransformPoint(p)));
  return out;
}

Bounds LineRenderer::bounds() const {
  auto pts = WorldPoints();
  // Without points the box has no size and sits at the object, so pts[0] below always exists.
  if (pts.empty()) return {Vector2(transform()->position()), {}};
  Vector2 lo = pts[0], hi = pts[0];
  for (Vector2 p : pts) {
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
  }
  Vector2 pad{drawnWidth() * 0.5f, drawnWidth() * 0.5f};
  lo -= pad;
  hi += pad;
  return {(lo + hi) * 0.5f, (hi - lo) * 0.5f};
}

}  // namespace qr
