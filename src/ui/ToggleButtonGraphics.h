#pragma once

#include "runtime/Assets.h"
#include "runtime/Component.h"
#include "runtime/Sprite.h"

namespace quill {

// The two looks of a two-state button (the play button: "Active" while the level is paused and pressing plays,
// "InActive" while it runs and pressing pauses). Only holds sprites; IngameCanvas applies them.
class ToggleButtonGraphics : public qr::Component {
 public:
  qr::Asset<qr::Sprite> ActiveNormal, ActiveHovered, ActivePressed, ActiveDisabled;
  qr::Asset<qr::Sprite> InActiveNormal, InActiveHovered, InActivePressed, InActiveDisabled;
};

}  // namespace quill
