#pragma once

#include <optional>

#include "runtime/Math.h"

namespace qr {
class Engine;
}  // namespace qr

namespace quill {

// The picture is fixed at 16:9 whatever the window's shape; a window of another shape only adds or hides margins.
constexpr float kPictureAspect = 16.0f / 9.0f;

// The part of the level the picture shows, in world units: centred on the main camera, 2 x its orthographic size
// high and kPictureAspect times that wide. None without a main camera. Game rules that ask what the player can see
// ask this, never the window or the renderers, so that they do not change with the window.
std::optional<qr::Rect> PictureWorldRect(qr::Engine& engine);

}  // namespace quill
