#pragma once

#include <string>

#include "runtime/Sprite.h"
#include "runtime/render/Renderer.h"

namespace qr {

// Draws a sprite at its object: the sprite's world size (Sprite::width/height) times the object's scale, rotated
// with it, its pivot on the object's position. Colour multiplies the picture (alpha included).
class SpriteRenderer : public Renderer, public IAnimatedVisual {
 public:
  SpriteRenderer() { kind_ = Kind::Sprite; }
  Asset<Sprite> sprite;
  Color color = Color::White();
  bool flipX = false, flipY = false;

  Bounds bounds() const override;

  // For data bindings (buttons, animation events).
  void SetFlipX(bool v) { flipX = v; }
  void ToggleFlipX() { flipX = !flipX; }
  // "#RRGGBB" or "#RRGGBBAA"; anything else is logged and ignored.
  void SetColorHex(std::string hex);

  Color GetAnimatedColor() const override { return color; }
  void SetAnimatedColor(Color c) override { color = c; }
  void SetAnimatedSprite(const Asset<Sprite>& s) override { sprite = s; }
};

}  // namespace qr
