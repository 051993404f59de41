/*
 * Works out the visible world rectangle from the main camera's position and orthographic size,
 * read afresh on each call.
 */
#include "agent/PictureWorldRect.h"

#include "runtime/Transform.h"
#include "runtime/render/Camera.h"

namespace quill {

std::optional<qr::Rect> PictureWorldRect(qr::Engine& engine) {
  const qr::Camera* camera = qr::Camera::main(engine);
  if (!camera) return std::nullopt;
  const qr::Vector3 centre = camera->transform()->position();
  const float height = 2 * camera->orthographicSize;
  const float width = height * kPictureAspect;
  // An orthographic size of 4.5 at the origin gives {-8, -4.5, 16, 9}: the lower left corner, then
  // the size.
  return qr::Rect{centre.x - width / 2, centre.y - height / 2, width, height};
}

}  // namespace quill
