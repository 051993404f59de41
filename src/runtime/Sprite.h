#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "runtime/Assets.h"
#include "runtime/Math.h"

namespace qr {

// The parts of a picture that a sliced or tiled sprite renderer keeps at their own size (world units), measured in
// from each edge. All zero: nothing is kept, the whole picture stretches or repeats.
struct SpriteBorder {
  float left = 0, bottom = 0, right = 0, top = 0;
  bool operator==(const SpriteBorder&) const = default;
};

// A number no other sprite of this process has had: not one made later where a freed one was, nor a copy (which
// may be changed). The drawing keeps what it rasterised for a picture under it, never under its address.
class SpriteSerial {
 public:
  SpriteSerial() : value_(Next()) {}
  SpriteSerial(const SpriteSerial&) : value_(Next()) {}
  SpriteSerial& operator=(const SpriteSerial&) {
    value_ = Next();
    return *this;
  }
  uint64_t value() const { return value_; }

 private:
  static uint64_t Next() {
    static std::atomic<uint64_t> last{0};
    return ++last;
  }
  uint64_t value_;
};

// A picture: an SVG file from data/sprites/, drawn at whatever pixel size it covers on screen. The drawing module
// registers the loader and rasterises (and caches) it per size.
struct Sprite {
  std::string path;         // as written in data, relative to the data folder
  std::string svg;          // the file's text
  float pixelsPerUnit = 100;  // SVG user units per world unit
  float width = 1, height = 1;  // size in world units
  Vector2 pivot{0.5f, 0.5f};    // 0..1 inside the picture, (0.5, 0.5) = centre
  SpriteBorder border;          // from the file's data-border, in world units
  SpriteSerial serial;
};

// Something an animation can tint or re-picture (sprite renderers, UI images).
class IAnimatedVisual {
 public:
  virtual ~IAnimatedVisual() = default;
  virtual Color GetAnimatedColor() const = 0;
  virtual void SetAnimatedColor(Color c) = 0;
  virtual void SetAnimatedSprite(const Asset<Sprite>& sprite) = 0;
};

}  // namespace qr
