#pragma once

#include <string>
#include <vector>

#include "runtime/Sprite.h"
#include "runtime/render/Renderer.h"

namespace qr {

// How a sprite renderer fills its rectangle.
//  Simple  the picture at its own size (times the object's scale); `size` is not used.
//  Sliced  the picture stretched to `size`, its border kept at its own size: corners unstretched, edges stretched
//          along their length only, the middle both ways (a nine-slice).
//  Tiled   the border kept as for Sliced; the edges and the middle repeated at their own size instead of stretched,
//          from the bottom-left corner, the last row and column cut off. Without a border the whole picture repeats.
enum class SpriteDrawMode { Simple, Sliced, Tiled };

// Draws a sprite at its object: a rectangle of the sprite's world size (Sprite::width/height), or of `size` when
// sliced or tiled, times the object's scale, rotated with it, the sprite's pivot on the object's position. Colour
// multiplies the picture (alpha included).
class SpriteRenderer : public Renderer, public IAnimatedVisual {
 public:
  SpriteRenderer() { kind_ = Kind::Sprite; }
  Asset<Sprite> sprite;
  Color color = Color::White();
  bool flipX = false, flipY = false;

  SpriteDrawMode drawMode() const { return drawMode_; }
  void SetDrawMode(SpriteDrawMode mode);
  // The rectangle of a sliced or tiled sprite, world units before the object's scale. An axis that is not
  // positive (the default) takes the sprite's own size.
  Vector2 size() const { return size_; }
  void SetSize(Vector2 size);
  // The border kept unstretched, world units: [left, bottom, right, top]. Unset (an empty list, the default), the
  // sprite file's own data-border is used. A border wider than the rectangle shrinks to fit it, both sides alike.
  void SetBorder(std::vector<float> border);
  SpriteBorder border() const;

  // The drawn rectangle before the object's scale: `size` (axes filled from the sprite) when sliced or tiled, the
  // sprite's size when simple; zero without a sprite and without a size.
  Vector2 drawnSize() const;

  Bounds bounds() const override;

  // For data bindings (buttons, animation events).
  void SetFlipX(bool v) { flipX = v; }
  void ToggleFlipX() { flipX = !flipX; }
  // "#RRGGBB" or "#RRGGBBAA"; anything else is logged and ignored.
  void SetColorHex(std::string hex);

  Color GetAnimatedColor() const override { return color; }
  void SetAnimatedColor(Color c) override { color = c; }
  void SetAnimatedSprite(const Asset<Sprite>& s) override;

 private:
  // The bounds as last worked out, and what they were worked out from: the visibility pass asks every renderer
  // every frame, and most of them have not moved.
  mutable unsigned long long boundsStamp_ = 0;
  mutable uint64_t boundsSprite_ = 0;  // the sprite's serial (0: none)
  mutable Vector2 boundsSize_;
  mutable Bounds bounds_;
  Bounds WorkOutBounds(Vector2 drawnSize) const;
  // Auto-tiling box colliders on the object follow the drawn rectangle.
  void RectChanged();
  SpriteDrawMode drawMode_ = SpriteDrawMode::Simple;
  Vector2 size_;
  bool hasBorder_ = false;
  SpriteBorder border_;
};

}  // namespace qr
