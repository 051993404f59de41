#pragma once

#include "runtime/Component.h"
#include "runtime/Handle.h"

namespace qr {
class Collider2D;
}

namespace quill {

class PipeBehavior;

// The trigger area at a pipe's mouth: an idea whose own collider stays in it, not already in a pipe, is started on
// the pipe's path at point 0, if the pipe is visible.
class PipeBehaviorStarter final : public qr::Component {
 public:
  qr::Ref<PipeBehavior> pipeBehavior;  // none: the pipe on the starter's object or its nearest ancestor

  void Start() override;
  void OnTriggerStay2D(qr::Collider2D& other) override;
};

}  // namespace quill
