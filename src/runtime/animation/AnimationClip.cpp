#include "runtime/animation/AnimationClip.h"

namespace qr {

int AnimationClip::SpriteIndexAt(float t) const {
  if (sprites.empty()) return -1;
  auto it = std::upper_bound(sprites.begin(), sprites.end(), t, [](float v, const SpriteKey& k) { return v < k.time; });
  // Before the first key the first picture shows, as curves hold their first value.
  if (it == sprites.begin()) return 0;
  return static_cast<int>(it - sprites.begin()) - 1;
}

}  // namespace qr
