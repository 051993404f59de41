#include "aids/PositionAccordingScreenWidth.h"

#include "runtime/Engine.h"
#include "runtime/Transform.h"
#include "runtime/render/Camera.h"

namespace quill {

std::optional<float> PositionAccordingScreenWidth::LeftEdge(qr::Engine& engine) {
  qr::Camera* cam = qr::Camera::main(engine);
  if (!cam) return std::nullopt;
  const qr::Rect viewport = cam->pixelRect();
  return cam->ScreenToWorldPoint(qr::Vector3{viewport.x, viewport.y, 0}).x;
}

void PositionAccordingScreenWidth::Pin() {
  std::optional<float> edge = LeftEdge(engine());
  if (!edge || edge == pinnedAt_) return;
  pinnedAt_ = edge;
  const qr::Vector3 at = transform()->position();
  transform()->SetPosition({*edge, at.y, 0});
}

void PositionAccordingScreenWidth::Awake() {
  Pin();
  // Listened to for the object's whole life: being switched off does not unpin it, and it may come back.
  resizeListener_ = engine().screenSizeChanged.AddListener([this](int, int) { Pin(); });
}

void PositionAccordingScreenWidth::Start() { Pin(); }

void PositionAccordingScreenWidth::OnDestroy() {
  if (resizeListener_) engine().screenSizeChanged.RemoveListener(resizeListener_);
  resizeListener_ = 0;
}

}  // namespace quill
