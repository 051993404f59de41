#include "aids/FixedAspectRatio.h"

#include "runtime/Engine.h"
#include "runtime/render/Camera.h"

namespace quill {

qr::Rect FixedAspectRatio::ViewportFor(int screenW, int screenH) {
  if (screenW <= 0 || screenH <= 0) return {0, 0, 1, 1};
  const float a = (static_cast<float>(screenW) / static_cast<float>(screenH)) / kAspect;
  if (a < 1) return {0, (1 - a) * 0.5f, 1, a};  // narrower than 16:9: bars above and below
  const float w = 1 / a;                         // as wide or wider: bars left and right (none at exactly 16:9)
  return {(1 - w) * 0.5f, 0, w, 1};
}

void FixedAspectRatio::Apply() {
  if (!camera_) camera_ = GetComponent<qr::Camera>();
  qr::Camera* cam = camera_.Get();
  if (!cam) return;
  // A minimised window can report no area; the picture it comes back to is fitted by the next change.
  if (engine().screenWidth() <= 0 || engine().screenHeight() <= 0) return;
  cam->SetRect(ViewportFor(engine().screenWidth(), engine().screenHeight()));
  cam->SetAspect(kAspect);
}

void FixedAspectRatio::OnEnable() {
  if (!resizeListener_)
    resizeListener_ = engine().screenSizeChanged.AddListener([this](int, int) { Apply(); });
  // Also catches a resize that happened while the component was switched off.
  Apply();
}

void FixedAspectRatio::Start() { Apply(); }

void FixedAspectRatio::OnDisable() {
  if (resizeListener_) engine().screenSizeChanged.RemoveListener(resizeListener_);
  resizeListener_ = 0;
}

}  // namespace quill
