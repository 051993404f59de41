#pragma once

#include "runtime/Component.h"

namespace qr {

// Put on any object of a scene to have the run report list the trigger enters and exits seen, with their fixed
// step ("triggerEvents") and the number of stays ("triggerStays"). Off by default: a level's report stays short.
class TriggerEventReport final : public Component {
 public:
  void Awake() override;
};

}  // namespace qr
