#pragma once

#include "runtime/Component.h"
#include "runtime/Handle.h"

namespace qr {
class Animator;
}

namespace quill {

class ScoreSubmitScreen;

// The panel a successful result ends on (the name field, the leaderboard): fades in (its animator's "fadeIn")
// when the result screen's count is done.
class SuccessPanelBehavior : public qr::Component {
 public:
  qr::Ref<ScoreSubmitScreen> scoreSubmitScreen;  // none: the one on an ancestor
  qr::Ref<qr::Animator> animator;                // none: the one on its own object
  int OnCalculationFinishedAction = 0;           // its subscription

  void OnCalculationFinished();
  void Start() override;
};

}  // namespace quill
