/*
 * Turns each frame's duration into a rate.
 */
#include "aids/FPScounter.h"

#include <string>

#include "runtime/Engine.h"
#include "runtime/canvas/Text.h"

namespace quill {

void FPScounter::Update() {
  const float dt = engine().time().UnscaledDeltaTime();
  // Keeps the last figure and avoids dividing by zero.
  if (dt <= 0) return;
  // 0.03 s gives 33.
  fps_ = static_cast<int>(1.0f / dt);
  if (qr::Text* t = fpsText.Get()) t->SetText(std::to_string(fps_));
}

}  // namespace quill
