#pragma once

#include "runtime/Component.h"
#include "runtime/Math.h"

namespace quill {

// Marks something placed for the level author (a guide shape, a note, a marker): its sprite is switched off when
// the level starts, so players never see it. The two settings belong to an editor's play mode, which this game does
// not have; they are kept for the data and not read.
class VisibleEditorOnly : public qr::Component {
 public:
  bool VisibleInEditorPlay = false;
  qr::Color InEditorPlayAlpha{1, 1, 1, 0.5f};

  void Start() override;
};

}  // namespace quill
