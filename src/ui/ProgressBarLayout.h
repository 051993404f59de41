#pragma once

#include "runtime/Component.h"

namespace quill {

// Fits the HUD's progress bar to its level when the level starts: one element per progress item lying in the
// level (at most as many as the bar has), the rest switched off, and no bar at all in a level without items. The
// elements are the bar's ProgressElementControllers in child order; the shown ones are placed in a row from the
// bar's left edge and the bar's own rectangle is sized round them.
//
// An element switched off takes no time to show its step, so a step beyond the shown elements is handed out at
// once.
class ProgressBarLayout : public qr::Component {
 public:
  // ---- settings ----
  bool fitToLevel = true;      // false: show every element, items or not
  float firstElementX = 80;    // centre of the first element from the bar's left edge, canvas units
  float spacing = 58;          // from one element's centre to the next
  float endPadding = 14;       // after the last element's right edge

  int shownElements = 0;  // after start

  void Start() override;
};

}  // namespace quill
