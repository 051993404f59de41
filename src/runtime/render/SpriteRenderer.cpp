#include "runtime/render/SpriteRenderer.h"

#include <cmath>

#include "runtime/Codec.h"
#include "runtime/Log.h"
#include "runtime/Transform.h"

namespace qr {

Bounds SpriteRenderer::bounds() const {
  Transform* t = transform();
  Vector3 pos = t->position();
  if (!sprite) return {Vector2(pos), {}};
  Vector3 s = t->lossyScale();
  float w = sprite->width * std::abs(s.x), h = sprite->height * std::abs(s.y);
  // Pivot offset of the picture's centre, then the rotated box's extents.
  Vector3 off{(0.5f - sprite->pivot.x) * sprite->width * s.x, (0.5f - sprite->pivot.y) * sprite->height * s.y, 0};
  float a = t->rotation().ZRadians();
  float c = std::abs(std::cos(a)), sn = std::abs(std::sin(a));
  Vector3 centre = pos + t->rotation().Rotate(off);
  return {{centre.x, centre.y}, {(w * c + h * sn) * 0.5f, (w * sn + h * c) * 0.5f}};
}

void SpriteRenderer::SetColorHex(std::string hex) {
  unsigned v[4] = {0, 0, 0, 255};
  bool ok = (hex.size() == 7 || hex.size() == 9) && hex[0] == '#';
  for (size_t i = 0; ok && i + 1 < hex.size(); i += 2) {
    try {
      size_t used = 0;
      v[i / 2] = static_cast<unsigned>(std::stoul(hex.substr(i + 1, 2), &used, 16));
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
