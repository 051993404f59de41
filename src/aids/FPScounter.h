#pragma once

#include "runtime/Component.h"
#include "runtime/Handle.h"

namespace qr {
class Text;
}

namespace quill {

// Frames per second of the last frame (real time, so a paused or fast-forwarded game shows the true rate), cut to a
// whole number, shown in `fpsText` when set.
class FPScounter : public qr::Component {
 public:
  qr::Ref<qr::Text> fpsText;
  int FPS() const { return fps_; }

  void Update() override;

 private:
  int fps_ = 0;
};

}  // namespace quill
