/*
 * Works out the rectangle a sprite covers and keeps colliders in step with it. Draw mode, size and
 * sprite feed drawnSize(), which bounds() turns into a world-space box, worked out again only when
 * its inputs change. SetDrawMode and SetSize ignore an unchanged value and otherwise pass the new
 * rectangle on through RectChanged(). Writing the public sprite field directly gives colliders no
 * such notice.
 */
#include "runtime/render/SpriteRenderer.h"

#include <cmath>

#include "runtime/Codec.h"
#include "runtime/GameObject.h"
#include "runtime/Log.h"
#include "runtime/Transform.h"
#include "runtime/physics/BoxCollider2D.h"

namespace qr {

void SpriteRenderer::SetDrawMode(SpriteDrawMode mode) {
  if (drawMode_ == mode) return;
  drawMode_ = mode;
  RectChanged();
}

void SpriteRenderer::SetSize(Vector2 size) {
  // Not a positive number (NaN included): that axis follows the sprite.
  Vector2 s{size.x > 0 ? size.x : 0, size.y > 0 ? size.y : 0};
  // Compared after cleaning: a raw NaN never equals itself, so repeating it would notify the
  // colliders each time.
  if (s.x == size_.x && s.y == size_.y) return;
  size_ = s;
  RectChanged();
}

void SpriteRenderer::SetBorder(std::vector<float> border) {
  if (border.empty()) {
    hasBorder_ = false;
    border_ = {};
    return;
  }
  // A wrong count leaves the previous border in force.
  if (border.size() != 4) {
    Log::Error("SpriteRenderer.border: expected [left, bottom, right, top], got " + std::to_string(border.size()) +
               " numbers");
    return;
  }
  auto ok = [](float v) { return v > 0 ? v : 0.0f; };
  // Four zeros still count as a border set here, so they override the sprite's own.
  hasBorder_ = true;
  border_ = {ok(border[0]), ok(border[1]), ok(border[2]), ok(border[3])};
}

SpriteBorder SpriteRenderer::border() const {
  if (hasBorder_) return border_;
  return sprite ? sprite->border : SpriteBorder{};
}

Vector2 SpriteRenderer::drawnSize() const {
  Vector2 own = sprite ? Vector2{sprite->width, sprite->height} : Vector2{};
  if (drawMode_ == SpriteDrawMode::Simple) return own;
  return {size_.x > 0 ? size_.x : own.x, size_.y > 0 ? size_.y : own.y};
}

Bounds SpriteRenderer::bounds() const {
  Transform* t = transform();
  Vector2 size = drawnSize();
  const unsigned long long stamp = t->worldStamp();
  const uint64_t serial = sprite ? sprite->serial.value() : 0;
  // The size is compared too, since draw mode and size can change it without touching transform or
  // sprite.
  if (stamp == boundsStamp_ && serial == boundsSprite_ && size.x == boundsSize_.x && size.y == boundsSize_.y)
    return bounds_;
  bounds_ = WorkOutBounds(size);
  boundsStamp_ = stamp;
  boundsSprite_ = serial;
  boundsSize_ = size;
  return bounds_;
}

Bounds SpriteRenderer::WorkOutBounds(Vector2 size) const {
  Transform* t = transform();
  Vector3 pos = t->position();
  if (size.x <= 0 || size.y <= 0) return {Vector2(pos), {}};
  Vector2 pivot = sprite ? sprite->pivot : Vector2{0.5f, 0.5f};
  Vector3 s = t->lossyScale();
  // Extents drop the scale's sign but the offset below keeps it: width 2, pivot 0, scale -1 gives
  // w = 2 and off.x = -1, left of the position.
  float w = size.x * std::abs(s.x), h = size.y * std::abs(s.y);
  // Pivot offset of the picture's centre, then the rotated box's extents.
  Vector3 off{(0.5f - pivot.x) * size.x * s.x, (0.5f - pivot.y) * size.y * s.y, 0};
  // The rotation is worked out once (it walks every parent) and turns the offset as Quaternion::Rotate would.
  const float a = t->rotation().ZRadians();
  const float ca = a == 0 ? 1.0f : std::cos(a), sa = a == 0 ? a : std::sin(a);
  float c = std::abs(ca), sn = std::abs(sa);
  Vector3 centre = pos + Vector3{off.x * ca - off.y * sa, off.x * sa + off.y * ca, off.z};
  // Half extents of the upright box around the turned one: 4 by 2 at 90 degrees gives (1, 2).
  return {{centre.x, centre.y}, {(w * c + h * sn) * 0.5f, (w * sn + h * c) * 0.5f}};
}

void SpriteRenderer::SetAnimatedSprite(const Asset<Sprite>& s) {
  sprite = s;
  // A new picture may bring another size or pivot; only a sliced or tiled rectangle is followed by colliders.
  if (drawMode_ != SpriteDrawMode::Simple) RectChanged();
}

void SpriteRenderer::RectChanged() {
  GameObject* go = gameObject();
  if (!go) return;
  for (BoxCollider2D* box : go->GetComponents<BoxCollider2D>())
    if (box->autoTiling()) box->FollowRenderer(*this);
}

void SpriteRenderer::SetColorHex(std::string hex) {
  unsigned v[4] = {0, 0, 0, 255};
  bool ok = (hex.size() == 7 || hex.size() == 9) && hex[0] == '#';
  // Digits at i + 1 fill channel i / 2; "#FF8000" gives 255, 128, 0 and alpha stays 255.
  for (size_t i = 0; ok && i + 1 < hex.size(); i += 2) {
    try {
      size_t used = 0;
      v[i / 2] = static_cast<unsigned>(std::stoul(hex.substr(i + 1, 2), &used, 16));
      // stoul stops quietly at a bad digit: "1G" uses one character and is refused.
      ok = used == 2;
    } catch (...) {
      ok = false;
    }
  }
  if (!ok) {
    Log::Error("SpriteRenderer.SetColorHex: expected \"#RRGGBB\" or \"#RRGGBBAA\", got " + Quote(hex));
    return;
  }
  color = {v[0] / 255.0f, v[1] / 255.0f, v[2] / 255.0f, v[3] / 255.0f};
}

}  // namespace qr
