#pragma once

#include "runtime/Component.h"
#include "runtime/Handle.h"
#include "runtime/Math.h"

namespace qr {
class Camera;
}

namespace quill {

// Keeps the picture of the camera on its own object at 16:9 in a screen of any shape: the viewport is centred with
// black bars above and below on a narrower screen, left and right on a wider one, and is the whole screen at
// exactly 16:9. The level, its HUD and the menus are thus the same picture everywhere; only its size in pixels
// changes.
//
// Fitted when the component is enabled (so that anything placed against the picture while the scene is created
// sees it) and when it starts, and again on every change of the engine's screen size, since a desktop window can
// be resized at any time. The camera's aspect is fixed to 16:9 too, so the picture's world rectangle is exactly the
// same in every window, not only up to the rounding of the viewport. Without a camera on its object it does
// nothing.
class FixedAspectRatio : public qr::Component {
 public:
  static constexpr float kAspect = 1.7777778f;  // 16:9 as a single-precision float

  // The viewport (fractions of the screen, from the bottom left) that shows a 16:9 picture on a screen of w x h
  // pixels. A screen without area keeps the whole viewport.
  static qr::Rect ViewportFor(int screenW, int screenH);

  // Fits the camera to the engine's current screen now.
  void Apply();

  void OnEnable() override;
  void Start() override;
  void OnDisable() override;

 private:
  qr::Ref<qr::Camera> camera_;
  int resizeListener_ = 0;
};

}  // namespace quill
