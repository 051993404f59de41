#pragma once

#include "placement/ToolInfoScreenData.h"
#include "runtime/Component.h"

namespace quill {

// A level's explanation of one of its tools, shown the first time the player takes that tool by a click: when the
// level starts it becomes the first-click explanation (DraggableBehavior::toolInfoScreen) of the HUD's tool button
// of `toolIndex`. The HUD belongs to the level template, so a level names the explanation here instead of writing
// into the button. Without a mainHighlight the button itself is lifted above the dimming.
class ToolExplanation : public qr::Component {
 public:
  // ---- settings ----
  int toolIndex = 0;  // the level's tool index (0 to 3), as in its placeables
  ToolInfoScreenData explanation;

  void Start() override;
};

}  // namespace quill
