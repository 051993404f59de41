#pragma once

#include "runtime/Sprite.h"
#include "runtime/canvas/Graphic.h"

namespace qr {

enum class ImageType { Simple, Filled };
enum class FillMethod { Horizontal, Vertical, Radial360 };

// A sprite stretched over its rectangle (or a plain colour box without a sprite). Filled images show the part
// fillAmount (0..1) of it: from the left (fillOrigin 0) or right (1), from the bottom (0) or top (1), or clockwise
// round the centre starting at the top.
class Image : public Graphic, public IAnimatedVisual {
 public:
  Asset<Sprite> sprite;
  ImageType type = ImageType::Simple;
  FillMethod fillMethod = FillMethod::Horizontal;
  float fillAmount = 1;
  int fillOrigin = 0;
  bool preserveAspect = false;

  void SetSprite(const Asset<Sprite>& s) { sprite = s; }
  void SetFillAmount(float v) { fillAmount = v < 0 ? 0 : (v > 1 ? 1 : v); }

  Color GetAnimatedColor() const override { return color; }
  void SetAnimatedColor(Color c) override { color = c; }
  void SetAnimatedSprite(const Asset<Sprite>& s) override { sprite = s; }

  void Emit(DrawList& out, Rect screen, int outputH, Color tint, const Sprite* swap) const override;
};

}  // namespace qr
