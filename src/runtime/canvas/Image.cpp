/*
 * Turns an image into draw commands: the tinted rectangle is flipped to a top-left origin,
 * narrowed to the sprite's aspect if asked, then drawn whole, trimmed along one axis, or built as
 * a triangle fan.
 */
#include "runtime/canvas/Image.h"

#include <algorithm>
#include <cmath>

#include "runtime/render/RenderSystem.h"

namespace qr {

void Image::Emit(DrawList& out, Rect screen, int outputH, Color tint, const Sprite* swap) const {
  const Sprite* sp = swap ? swap : sprite.Get();
  Color c = color * tint;
  if (c.a <= 0 || screen.width <= 0 || screen.height <= 0) return;
  // The y axis turns over here: with outputH 1080, a rectangle at y 100 and 50 high starts at 930
  // from the top.
  Rect r{screen.x, outputH - screen.y - screen.height, screen.width, screen.height};
  if (preserveAspect && sp && sp->width > 0 && sp->height > 0) {
    float aspect = sp->width / sp->height;
    // The spare space is split evenly: a square sprite in a 200 by 100 rectangle becomes 100 wide
    // and moves right by 50.
    if (r.width / r.height > aspect) {
      float w = r.height * aspect;
      r.x += (r.width - w) * 0.5f;
      r.width = w;
    } else {
      float h = r.width / aspect;
      r.y += (r.height - h) * 0.5f;
      r.height = h;
    }
  }
  if (type == ImageType::Simple || fillAmount >= 1) {
    EmitSprite(out, sp, r, c, 0, false, false);
    return;
  }
  float a = std::clamp(fillAmount, 0.0f, 1.0f);
  if (a <= 0) return;
  if (fillMethod == FillMethod::Horizontal || fillMethod == FillMethod::Vertical) {
    EmitSprite(out, sp, r, c, 0, false, false);
    // The trimming edits the command EmitSprite has just appended, so nothing else may be appended
    // in between.
    DrawCommand& d = out.commands.back();
    if (fillMethod == FillMethod::Horizontal) {
      float w = r.width * a;
      // Position and texture are cut together so the picture is not squeezed: 0.25 of a width of
      // 200 from the right gives w 50, x moved by 150 and u0 0.75.
      if (fillOrigin == 1) {
        d.x = r.x + r.width - w;
        d.u0 = 1 - a;
      } else {
        d.u1 = a;
      }
      d.w = w;
    } else {
      float h = r.height * a;
      if (fillOrigin == 1) {  // from the top
        d.v1 = a;
      } else {
        d.y = r.y + r.height - h;
        d.v0 = 1 - a;
      }
      d.h = h;
    }
    return;
  }
  // Radial: a fan from the centre, clockwise from the top.
  DrawCommand d;
  d.kind = DrawCommand::Kind::Geometry;
  d.sprite = sp;
  d.rasterW = std::max(1, static_cast<int>(std::ceil(r.width)));
  d.rasterH = std::max(1, static_cast<int>(std::ceil(r.height)));
  d.first = static_cast<int>(out.vertices.size());
  // A full turn would take 64 slices, so a quarter fill uses 16.
  int segments = std::max(1, static_cast<int>(std::ceil(a * 64)));
  auto at = [&](float t) {
    float ang = t * 2 * kPi;
    float u = 0.5f + 0.5f * std::sin(ang), v = 0.5f - 0.5f * std::cos(ang);
    // Out to the rectangle's edge, not a circle inside it, so a full fill covers the picture.
    float k = 0.5f / std::max(std::abs(u - 0.5f), std::abs(v - 0.5f));
    u = 0.5f + (u - 0.5f) * k;
    v = 0.5f + (v - 0.5f) * k;
    return DrawVertex{r.x + u * r.width, r.y + v * r.height, c, u, v};
  };
  DrawVertex centre{r.x + r.width * 0.5f, r.y + r.height * 0.5f, c, 0.5f, 0.5f};
  for (int i = 0; i < segments; ++i) {
    out.vertices.push_back(centre);
    out.vertices.push_back(at(a * i / segments));
    out.vertices.push_back(at(a * (i + 1) / segments));
  }
  d.count = static_cast<int>(out.vertices.size()) - d.first;
  out.commands.push_back(d);
}

}  // namespace qr
