#include "runtime/render/RenderSystem.h"

#include <algorithm>
#include <cmath>

#include "runtime/render/Camera.h"
#include "runtime/render/LineRenderer.h"
#include "runtime/render/ParticleSystem.h"
#include "runtime/render/RenderBackend.h"
#include "runtime/render/Renderer.h"
#include "runtime/render/SpriteRenderer.h"

namespace qr {
namespace {

bool Overlaps(const Bounds& b, const Rect& r) {
  Vector2 lo = b.Min(), hi = b.Max();
  return hi.x >= r.x && lo.x <= r.x + r.width && hi.y >= r.y && lo.y <= r.y + r.height;
}

// Raster sizes are rounded so that a sprite that scales a little does not make a new raster every frame.
int RasterSize(float px) {
  if (!(px < kMaxRasterSide)) px = kMaxRasterSide;  // NaN too
  int n = std::max(1, static_cast<int>(std::ceil(std::max(px, 0.0f) - 0.01f)));
  if (n <= 64) return n;
  if (n <= 256) return (n + 3) / 4 * 4;
  return std::min((n + 15) / 16 * 16, kMaxRasterSide);
}

// The rasteriser keeps a picture's aspect, so a stretched sprite is rasterised at its own aspect, large enough to
// cover the drawn box in both directions, and stretched when copied.
void SetRaster(DrawCommand& c, const Sprite* sp, float w, float h) {
  float sw = std::max(1e-4f, sp->width), sh = std::max(1e-4f, sp->height);
  float k = std::max(w / sw, h / sh);
  // Past the largest raster (or not a number at all) the picture is rasterised at that size and stretched.
  const float kMax = kMaxRasterSide / std::max(sw, sh);
  if (!(k <= kMax)) k = kMax;
  c.rasterW = RasterSize(sw * k);
  c.rasterH = RasterSize(sh * k);
}

struct PassMapping {
  Rect world;     // camera's world rectangle
  Rect pixels;    // viewport, top-left origin
  float ppu = 1;  // pixels per world unit
  Vector2 ToPixels(Vector2 w) const {
    return {pixels.x + (w.x - world.x) * ppu, pixels.y + pixels.height - (w.y - world.y) * ppu};
  }
};

void EmitSlicedSprite(const SpriteRenderer& sr, const PassMapping& m, DrawList& out);

void EmitSpriteRenderer(const SpriteRenderer& sr, const PassMapping& m, DrawList& out) {
  if (!sr.sprite) return;
  if (sr.drawMode() != SpriteDrawMode::Simple) return EmitSlicedSprite(sr, m, out);
  const Sprite& sp = *sr.sprite;
  Transform* t = sr.transform();
  Vector3 s = t->lossyScale();
  Quaternion rot = t->rotation();
  Vector3 off{(0.5f - sp.pivot.x) * sp.width * s.x, (0.5f - sp.pivot.y) * sp.height * s.y, 0};
  Vector2 centre = m.ToPixels(Vector2(t->position() + rot.Rotate(off)));
  float w = sp.width * std::abs(s.x) * m.ppu, h = sp.height * std::abs(s.y) * m.ppu;
  DrawCommand c;
  c.kind = DrawCommand::Kind::Sprite;
  c.x = centre.x - w * 0.5f;
  c.y = centre.y - h * 0.5f;
  c.w = w;
  c.h = h;
  c.color = sr.color;
  c.sprite = &sp;
  SetRaster(c, &sp, w, h);
  c.angle = -rot.ZDegrees();
  c.flipX = sr.flipX != (s.x < 0);
  c.flipY = sr.flipY != (s.y < 0);
  out.commands.push_back(c);
}

// One span of a sliced or tiled picture along one axis: where it is drawn (world units from the rectangle's low
// edge) and which part of the picture it shows (fractions from the picture's low edge).
struct Span {
  float a0, a1;
  float f0, f1;
};

// A tiled rectangle of a few hundred thousand tiles would be a draw list of millions of vertices; past this many
// per axis the tiles grow to cover the rectangle (a level's longest floor repeats a platform's middle 24 times).
constexpr int kMaxTilesPerAxis = 128;

// The spans along one axis: `length` drawn, `own` the picture's own length, `lo` and `hi` its kept borders,
// `texels` the raster's pixels along the axis.
void AxisSpans(float length, float own, float lo, float hi, bool tiled, int texels, std::vector<Span>& out) {
  out.clear();
  if (!(length > 0) || !(own > 0)) return;
  // Borders never cross: too wide for the picture, or for the drawn length, they shrink alike.
  if (lo + hi > own) {
    float k = own / (lo + hi);
    lo *= k;
    hi *= k;
  }
  float dlo = lo, dhi = hi;
  if (dlo + dhi > length) {
    float k = length / (dlo + dhi);
    dlo *= k;
    dhi *= k;
  }
  const float flo = lo / own, fhi = 1 - hi / own;
  if (dlo > 0) out.push_back({0, dlo, 0, flo});
  // The middle samples whole texels only: the texel a border edge runs through is blended with the border, and
  // repeated or stretched it would show as a seam.
  float mlo = flo, mhi = fhi;
  if (texels > 0) {
    const float n = static_cast<float>(texels);
    float a = std::ceil(flo * n - 1e-3f) / n, b = std::floor(fhi * n + 1e-3f) / n;
    if (b > a) mlo = a, mhi = b;
  }
  const float m0 = dlo, m1 = length - dhi, middle = m1 - m0, ownMiddle = own - lo - hi;
  if (middle > 0 && ownMiddle > own * 1e-4f) {
    if (!tiled) {
      out.push_back({m0, m1, mlo, mhi});
    } else {
      float tile = ownMiddle;
      if (middle / tile > kMaxTilesPerAxis) tile = middle / kMaxTilesPerAxis;
      // A last tile shorter than a thousandth of one is rounding, not a tile.
      int n = std::max(1, static_cast<int>(std::ceil(middle / tile - 1e-3f)));
      for (int i = 0; i < n; ++i) {
        float a0 = m0 + tile * static_cast<float>(i), a1 = i + 1 == n ? m1 : m0 + tile * static_cast<float>(i + 1);
        out.push_back({a0, a1, mlo, mlo + (mhi - mlo) * std::min(1.0f, (a1 - a0) / tile)});
      }
    }
  }
  if (dhi > 0) out.push_back({m1, length, fhi, 1});
}

// A sliced or tiled sprite as textured triangles: one quad per (column span, row span), each corner taken through
// the object's transform, so rotation, scale and mirroring apply to the whole rectangle as to a simple sprite.
void EmitSlicedSprite(const SpriteRenderer& sr, const PassMapping& m, DrawList& out) {
  const Sprite& sp = *sr.sprite;
  const Vector2 size = sr.drawnSize();
  if (!(size.x > 0 && size.y > 0)) return;
  const bool tiled = sr.drawMode() == SpriteDrawMode::Tiled;
  const SpriteBorder b = sr.border();
  Transform* t = sr.transform();
  const Vector3 s = t->lossyScale();
  DrawCommand c;
  c.kind = DrawCommand::Kind::Geometry;
  c.sprite = &sp;
  c.color = sr.color;
  // Rasterised as the picture would be drawn simple at this scale: the kept border shows at its own size.
  SetRaster(c, &sp, sp.width * std::abs(s.x) * m.ppu, sp.height * std::abs(s.y) * m.ppu);
  static thread_local std::vector<Span> xs, ys;
  AxisSpans(size.x, sp.width, b.left, b.right, tiled, c.rasterW, xs);
  AxisSpans(size.y, sp.height, b.bottom, b.top, tiled, c.rasterH, ys);
  if (xs.empty() || ys.empty()) return;

  const Quaternion rot = t->rotation();
  const Vector2 pos{t->position().x, t->position().y};
  const float x0 = -sp.pivot.x * size.x, y0 = -sp.pivot.y * size.y;
  auto toPixels = [&](float lx, float ly) {
    // flipX / flipY mirror the picture inside its rectangle, as they do for a simple sprite.
    if (sr.flipX) lx = size.x - lx;
    if (sr.flipY) ly = size.y - ly;
    Vector3 local{(x0 + lx) * s.x, (y0 + ly) * s.y, 0};
    return m.ToPixels(pos + Vector2(rot.Rotate(local)));
  };

  c.first = static_cast<int>(out.vertices.size());
  for (const Span& ry : ys)
    for (const Span& rx : xs) {
      // The picture's v runs down from its top edge; world y runs up.
      const DrawVertex corners[4] = {
          {0, 0, sr.color, rx.f0, 1 - ry.f0}, {0, 0, sr.color, rx.f1, 1 - ry.f0},
          {0, 0, sr.color, rx.f1, 1 - ry.f1}, {0, 0, sr.color, rx.f0, 1 - ry.f1}};
      const Vector2 at[4] = {toPixels(rx.a0, ry.a0), toPixels(rx.a1, ry.a0), toPixels(rx.a1, ry.a1),
                             toPixels(rx.a0, ry.a1)};
      for (int k : {0, 1, 2, 0, 2, 3}) {
        DrawVertex v = corners[k];
        v.x = at[k].x;
        v.y = at[k].y;
        out.vertices.push_back(v);
      }
    }
  c.count = static_cast<int>(out.vertices.size()) - c.first;
  out.commands.push_back(c);
}

// Particles as one batch of triangles: shapes untextured, or every particle a turned quad of the system's sprite
// rasterised once at the largest size a particle reaches.
void EmitParticles(const ParticleSystem& ps, const PassMapping& m, DrawList& out) {
  static thread_local std::vector<ParticleSystem::Particle> particles;
  ps.GetParticles(particles);
  if (particles.empty()) return;
  DrawCommand c;
  c.kind = DrawCommand::Kind::Geometry;
  c.first = static_cast<int>(out.vertices.size());
  const Sprite* sprite = ps.sprite ? ps.sprite.Get() : nullptr;
  if (sprite) {
    c.sprite = sprite;
    const float px = std::max(1.0f, ps.maxParticleSize() * m.ppu);
    const float aspect = sprite->width > 0 ? sprite->height / sprite->width : 1;
    SetRaster(c, sprite, px, px * aspect);
  }
  auto vertex = [&](Vector2 p, Color col, float u, float v) { out.vertices.push_back({p.x, p.y, col, u, v}); };
  for (const ParticleSystem::Particle& p : particles) {
    const float r = p.size * 0.5f * m.ppu;
    if (!(r > 0.05f) || p.color.a <= 0) continue;
    const Vector2 centre = m.ToPixels(p.position);
    // Screen y runs down: a counter-clockwise turn in the world is clockwise on screen.
    auto at = [&](float dx, float dy, float degrees) {
      const float a = -degrees * kDeg2Rad, cs = std::cos(a), sn = std::sin(a);
      return Vector2{centre.x + dx * cs - dy * sn, centre.y + dx * sn + dy * cs};
    };
    const Color col = p.color;
    if (sprite) {
      const float aspect = sprite->width > 0 ? sprite->height / sprite->width : 1;
      const float hx = r, hy = r * aspect;
      const Vector2 q[4] = {at(-hx, -hy, p.rotation), at(hx, -hy, p.rotation), at(hx, hy, p.rotation),
                            at(-hx, hy, p.rotation)};
      const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
      for (int k : {0, 1, 2, 0, 2, 3}) vertex(q[k], col, uv[k][0], uv[k][1]);
      continue;
    }
    switch (ps.shape) {
      case ParticleShape::Circle:
      case ParticleShape::Glow: {
        // Twelve sides read as round up to about 40 pixels, more above.
        const int n = r > 20 ? 24 : 12;
        Color rim = col;
        if (ps.shape == ParticleShape::Glow) rim.a = 0;
        for (int i = 0; i < n; ++i) {
          const float a0 = 360.0f * static_cast<float>(i) / static_cast<float>(n);
          const float a1 = 360.0f * static_cast<float>(i + 1) / static_cast<float>(n);
          vertex(centre, col, 0, 0);
          vertex(at(r, 0, a0), rim, 0, 0);
          vertex(at(r, 0, a1), rim, 0, 0);
        }
        break;
      }
      case ParticleShape::Square: {
        const Vector2 q[4] = {at(-r, -r, p.rotation), at(r, -r, p.rotation), at(r, r, p.rotation),
                              at(-r, r, p.rotation)};
        for (int k : {0, 1, 2, 0, 2, 3}) vertex(q[k], col, 0, 0);
        break;
      }
      case ParticleShape::Sparkle: {
        // Four long points and four short ones between them, as a fan round the centre.
        for (int i = 0; i < 8; ++i) {
          const float len0 = i % 2 == 0 ? r : r * 0.3f, len1 = i % 2 == 0 ? r * 0.3f : r;
          vertex(centre, col, 0, 0);
          vertex(at(len0, 0, p.rotation + 45.0f * static_cast<float>(i)), col, 0, 0);
          vertex(at(len1, 0, p.rotation + 45.0f * static_cast<float>(i + 1)), col, 0, 0);
        }
        break;
      }
      case ParticleShape::Spark: {
        const float heading = p.velocity == Vector2{} ? p.rotation : std::atan2(p.velocity.y, p.velocity.x) * kRad2Deg;
        const Vector2 q[4] = {at(r, 0, heading), at(0, r * 0.25f, heading), at(-r, 0, heading),
                              at(0, -r * 0.25f, heading)};
        for (int k : {0, 1, 2, 0, 2, 3}) vertex(q[k], col, 0, 0);
        break;
      }
    }
  }
  c.count = static_cast<int>(out.vertices.size()) - c.first;
  if (c.count > 0) out.commands.push_back(c);
}

// A drawn line or piece of one has at most this many parts (dashes or copies of its picture); a pattern finer than
// that over the line's length is drawn coarser: dashes solid, the picture stretched to fewer, longer copies.
constexpr int kMaxLineParts = 4096;

// A line in output pixels: its points with the running length at each, and the mitred offset from each point to
// one edge (the other edge is the opposite offset). A closed line repeats its first point at the end.
struct PixelPath {
  std::vector<Vector2> pts;
  std::vector<float> at;     // length from the first point to each point
  std::vector<Vector2> side; // offset to one edge at each point
  std::vector<Vector2> dir;  // unit direction of the segment from each point to the next
  float length = 0;
  bool closed = false;
};

bool BuildPixelPath(const LineRenderer& lr, const PassMapping& m, float half, PixelPath& p) {
  p.pts.clear();
  for (Vector2 w : lr.WorldPoints()) {
    const Vector2 px = m.ToPixels(w);
    if (!(std::isfinite(px.x) && std::isfinite(px.y))) return false;
    if (p.pts.empty() || (px - p.pts.back()).Magnitude() > 1e-3f) p.pts.push_back(px);
  }
  bool closed = lr.loop && p.pts.size() >= 3;
  if (closed && (p.pts.back() - p.pts.front()).Magnitude() <= 1e-3f) p.pts.pop_back();
  closed = closed && p.pts.size() >= 3;
  p.closed = closed;
  if (p.pts.size() < 2) return false;
  if (closed) p.pts.push_back(p.pts.front());
  const size_t n = p.pts.size();
  p.dir.assign(n, {});
  p.at.assign(n, 0);
  for (size_t i = 0; i + 1 < n; ++i) {
    const Vector2 d = p.pts[i + 1] - p.pts[i];
    p.dir[i] = d.Normalized();
    p.at[i + 1] = p.at[i] + d.Magnitude();
  }
  p.length = p.at[n - 1];
  p.dir[n - 1] = closed ? p.dir[0] : p.dir[n - 2];
  auto normal = [&](Vector2 d) { return Vector2{-d.y, d.x}; };
  p.side.assign(n, {});
  for (size_t i = 0; i < n; ++i) {
    const bool interior = closed || (i > 0 && i + 1 < n);
    const Vector2 out = normal(p.dir[i]);
    if (!interior) {
      p.side[i] = out * half;
      continue;
    }
    const Vector2 in = normal(i > 0 ? p.dir[i - 1] : p.dir[n - 2]);
    const Vector2 sum = in + out;
    if (sum.SqrMagnitude() < 1e-6f) {  // the line turns straight back
      p.side[i] = out * half;
      continue;
    }
    const Vector2 miter = sum.Normalized();
    // A sharp turn would make a long spike: the mitre reaches at most twice the half width out.
    const float cosine = std::max(miter.x * out.x + miter.y * out.y, 0.5f);
    p.side[i] = miter * (half / cosine);
  }
  return true;
}

void EmitLine(const LineRenderer& lr, const PassMapping& m, DrawList& out) {
  if (lr.drawnWidth() <= 0) return;
  const float half = lr.drawnWidth() * 0.5f * m.ppu;
  static thread_local PixelPath path;
  if (!BuildPixelPath(lr, m, half, path) || !(path.length > 0)) return;
  const LineMaterial& mat = lr.material;
  const Color color = lr.drawnColor();
  const Sprite* texture = mat.texture ? mat.texture.Get() : nullptr;

  DrawCommand c;
  c.kind = DrawCommand::Kind::Geometry;
  c.first = static_cast<int>(out.vertices.size());
  float tile = 0;  // pixels along the line that one copy of the picture covers
  if (texture) {
    tile = mat.textureLength > 0 ? mat.textureLength * m.ppu
                                 : 2 * half * (texture->height > 0 ? texture->width / texture->height : 1);
    if (!(tile > 0)) tile = 2 * half;
    if (path.length / tile > kMaxLineParts) tile = path.length / kMaxLineParts;
    c.sprite = texture;
    SetRaster(c, texture, tile, 2 * half);
  }

  // The pieces drawn, as lengths along the line: the whole of it, or its dashes.
  static thread_local std::vector<std::pair<float, float>> pieces;
  pieces.clear();
  const float dash = mat.dashLength * m.ppu, gap = mat.gapLength * m.ppu, period = dash + gap;
  if (dash > 0 && gap > 0 && path.length / period <= kMaxLineParts) {
    // The line begins `dashOffset` into its pattern, as an SVG stroke's dash offset does.
    float into = std::fmod(mat.dashOffset * m.ppu, period);
    if (into < 0) into += period;
    for (float s = -into; s < path.length; s += period) {
      const float a = std::max(s, 0.0f), b = std::min(s + dash, path.length);
      if (b > a) pieces.emplace_back(a, b);
    }
  } else {
    pieces.emplace_back(0.0f, path.length);
  }
  // A solid, flat line reaches half its width past its ends, so lines meeting end to end leave no gap.
  const bool caps = pieces.size() == 1 && !texture && !path.closed;

  // The edge points where the line is `s` long, on the segment `seg` (or at point `seg` itself when exact).
  auto sectionAt = [&](float s, size_t seg, bool atPoint, Vector2& mid, Vector2& side) {
    if (atPoint) {
      mid = path.pts[seg];
      side = path.side[seg];
      return;
    }
    mid = path.pts[seg] + path.dir[seg] * (s - path.at[seg]);
    side = Vector2{-path.dir[seg].y, path.dir[seg].x} * half;
  };
  static thread_local std::vector<float> breaks;
  const size_t last = path.pts.size() - 1;
  for (const auto& [s0, s1] : pieces) {
    // Where the piece turns (its line's points inside it) and where one copy of the picture ends and the next
    // begins, in order along it.
    breaks.clear();
    breaks.push_back(s0);
    for (size_t i = 1; i < last; ++i)
      if (path.at[i] > s0 && path.at[i] < s1) breaks.push_back(path.at[i]);
    if (tile > 0)
      for (float t = (std::floor(s0 / tile) + 1) * tile; t < s1; t += tile) breaks.push_back(t);
    breaks.push_back(s1);
    std::sort(breaks.begin(), breaks.end());
    size_t seg = 0;
    Vector2 prevMid, prevSide;
    float prevS = 0;
    for (size_t k = 0; k < breaks.size(); ++k) {
      const float s = breaks[k];
      while (seg + 1 < last && path.at[seg + 1] <= s) ++seg;
      // Exactly at one of the line's points: the mitred section there.
      size_t point = seg;
      bool atPoint = std::abs(path.at[seg] - s) < 1e-3f;
      if (!atPoint && seg + 1 <= last && std::abs(path.at[seg + 1] - s) < 1e-3f) point = seg + 1, atPoint = true;
      Vector2 mid, side;
      sectionAt(s, atPoint ? point : seg, atPoint, mid, side);
      if (caps && k == 0) mid = mid - path.dir[0] * half;
      if (caps && k + 1 == breaks.size()) mid = mid + path.dir[last > 0 ? last - 1 : 0] * half;
      if (k > 0 && s > prevS) {
        float u0 = 0, u1 = 1;
        if (tile > 0) {
          const float start = std::floor((prevS + s) * 0.5f / tile) * tile;
          u0 = std::clamp((prevS - start) / tile, 0.0f, 1.0f);
          u1 = std::clamp((s - start) / tile, 0.0f, 1.0f);
        }
        const DrawVertex q[4] = {{prevMid.x + prevSide.x, prevMid.y + prevSide.y, color, u0, 0},
                                 {mid.x + side.x, mid.y + side.y, color, u1, 0},
                                 {mid.x - side.x, mid.y - side.y, color, u1, 1},
                                 {prevMid.x - prevSide.x, prevMid.y - prevSide.y, color, u0, 1}};
        for (int i : {0, 1, 2, 0, 2, 3}) out.vertices.push_back(q[i]);
      }
      prevMid = mid;
      prevSide = side;
      prevS = s;
    }
  }
  c.count = static_cast<int>(out.vertices.size()) - c.first;
  if (c.count > 0) out.commands.push_back(c);
}

}  // namespace

void EmitSprite(DrawList& out, const Sprite* sprite, Rect r, Color color, float angle, bool flipX, bool flipY) {
  DrawCommand c;
  c.kind = sprite ? DrawCommand::Kind::Sprite : DrawCommand::Kind::Fill;
  c.x = r.x;
  c.y = r.y;
  c.w = r.width;
  c.h = r.height;
  c.color = color;
  c.sprite = sprite;
  if (sprite) SetRaster(c, sprite, r.width, r.height);
  c.angle = angle;
  c.flipX = flipX;
  c.flipY = flipY;
  out.commands.push_back(c);
}

void RenderSystem::Register(Renderer* r) {
  r->order_ = ++seq_;
  if (std::find(renderers_.begin(), renderers_.end(), r) == renderers_.end()) renderers_.push_back(r);
}

void RenderSystem::RegisterCamera(Camera* c) {
  if (std::find(cameras_.begin(), cameras_.end(), c) == cameras_.end()) cameras_.push_back(c);
}

void RenderSystem::Unregister(Renderer* r) {
  std::erase(renderers_, r);
  // Told at the next visibility pass, when the object is no longer in the middle of being switched off.
  if (r->visible_) {
    r->visible_ = false;
    pendingInvisible_.push_back(Ref<GameObject>(r->gameObject()));
  }
}

void RenderSystem::SetVisible(Renderer* r, bool visible) {
  if (r->visible_ == visible) return;
  r->visible_ = visible;
  Notify(r->gameObject(), visible);
}

void RenderSystem::Notify(GameObject* go, bool visible) {
  auto comps = go->components();
  for (auto& c : comps) {
    if (!c->isActiveAndEnabled() || c->IsDestroyed()) continue;
    if (visible) c->OnBecameVisible();
    else c->OnBecameInvisible();
  }
}

void RenderSystem::UpdateVisibility() {
  auto pending = std::move(pendingInvisible_);
  pendingInvisible_.clear();
  for (auto& ref : pending)
    if (GameObject* go = ref.Get()) Notify(go, false);

  const int w = engine_.screenWidth(), h = engine_.screenHeight();
  cameraRects_.clear();
  for (Camera* cam : cameras_)
    if (cam->isActiveAndEnabled()) cameraRects_.push_back(cam->WorldRectFor(w, h));
  // Copy: a notification may enable or disable renderers.
  auto list = renderers_;
  for (Renderer* r : list) {
    if (std::find(renderers_.begin(), renderers_.end(), r) == renderers_.end()) continue;
    Bounds b = r->bounds();
    bool seen = false;
    for (const Rect& cr : cameraRects_)
      if (Overlaps(b, cr)) {
        seen = true;
        break;
      }
    SetVisible(r, seen);
  }
}

void RenderSystem::BuildDrawList(int w, int h, DrawList& out) {
  out.Clear();
  for (IDrawSource* s : sources_) s->BeginFrame(w, h);
  DrawCommand black;
  black.kind = DrawCommand::Kind::Fill;
  black.w = static_cast<float>(w);
  black.h = static_cast<float>(h);
  black.color = Color::Black();
  out.commands.push_back(black);

  std::vector<Camera*> cams;
  for (Camera* c : cameras_)
    if (c->isActiveAndEnabled()) cams.push_back(c);
  std::stable_sort(cams.begin(), cams.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });

  auto runPass = [&](const CameraView& view, const PassMapping* m) {
    items_.clear();
    if (m) {
      for (Renderer* r : renderers_) {
        if (!Overlaps(r->bounds(), m->world)) continue;
        SortItem it;
        it.layer = r->sortingLayer.id;
        it.order = r->sortingOrder;
        it.depth = r->transform()->position().z;
        it.seq = r->order_;
        it.renderer = r;
        items_.push_back(it);
      }
    }
    for (IDrawSource* s : sources_) {
      size_t before = items_.size();
      s->Collect(view, items_);
      for (size_t i = before; i < items_.size(); ++i) items_[i].source = s;
    }
    std::stable_sort(items_.begin(), items_.end(), [](const SortItem& a, const SortItem& b) {
      if (a.layer != b.layer) return a.layer < b.layer;
      if (a.order != b.order) return a.order < b.order;
      if (a.depth != b.depth) return a.depth > b.depth;
      return a.seq < b.seq;
    });
    for (const SortItem& it : items_) {
      if (it.source) {
        it.source->Emit(view, it.index, out);
      } else if (it.renderer->kind_ == Renderer::Kind::Sprite) {
        EmitSpriteRenderer(*static_cast<SpriteRenderer*>(it.renderer), *m, out);
      } else if (it.renderer->kind_ == Renderer::Kind::Line) {
        EmitLine(*static_cast<LineRenderer*>(it.renderer), *m, out);
      } else if (it.renderer->kind_ == Renderer::Kind::Particles) {
        EmitParticles(*static_cast<ParticleSystem*>(it.renderer), *m, out);
      }
    }
  };

  for (Camera* cam : cams) {
    Rect pr = cam->PixelRectFor(w, h);
    if (pr.width <= 0 || pr.height <= 0) continue;
    PassMapping m;
    m.world = cam->WorldRectFor(w, h);
    m.pixels = {pr.x, h - pr.y - pr.height, pr.width, pr.height};
    m.ppu = pr.height / (2 * cam->orthographicSize);
    DrawCommand clip;
    clip.kind = DrawCommand::Kind::Clip;
    clip.x = m.pixels.x;
    clip.y = m.pixels.y;
    clip.w = m.pixels.width;
    clip.h = m.pixels.height;
    out.commands.push_back(clip);
    // The background fills the whole screen under the clip: a renderer that truncates a fractional rectangle
    // would otherwise leave a column of the viewport unpainted, and the clip alone decides where the bars begin.
    DrawCommand bg = black;
    bg.color = cam->backgroundColor;
    out.commands.push_back(bg);
    CameraView view{cam, pr, w, h};
    runPass(view, &m);
  }
  DrawCommand unclip;
  unclip.kind = DrawCommand::Kind::Clip;
  out.commands.push_back(unclip);
  CameraView screen{nullptr, Rect{0, 0, static_cast<float>(w), static_cast<float>(h)}, w, h};
  runPass(screen, nullptr);
}

bool RenderSystem::Render(IRenderBackend& backend) {
  BuildDrawList(backend.width(), backend.height(), list_);
  return backend.Draw(list_);
}

}  // namespace qr
