#pragma once

#include <optional>

#include "runtime/Component.h"

namespace quill {

// Pins its object to the left edge of the picture: at creation it moves to (the x of the main camera's view at its
// viewport's bottom-left corner, its own y, 0). The edge is the picture's, not the window's, so with a letterboxed
// camera the object stands at the picture's left side and not in the bar beside it.
//
// Pinned again when it starts (a camera listed later in the scene exists and is fitted by then) and after a change
// of screen size, but only when the edge has moved since: with a camera fitted to 16:9 the picture, and so the
// pinned place, is the same in every window. Without a main camera it stays where it is.
class PositionAccordingScreenWidth : public qr::Component {
 public:
  // The world x of the main camera's picture's left edge; none without a main camera.
  static std::optional<float> LeftEdge(qr::Engine& engine);

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  void Pin();
  std::optional<float> pinnedAt_;
  int resizeListener_ = 0;
};

}  // namespace quill
