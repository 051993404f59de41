#pragma once

#include "runtime/Component.h"

namespace quill {

// An acid barrel: a trigger area that dissolves an idea dropping in from above (its position strictly higher than
// the barrel object's) and kills any other idea touching it the ordinary way. It does not look at whether the idea
// is already dead.
class AcidBarrelBehaviour final : public qr::Component {
 public:
  void OnTriggerEnter2D(qr::Collider2D& other) override;
};

}  // namespace quill
