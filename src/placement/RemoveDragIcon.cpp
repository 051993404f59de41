/*
 * Checks on each fixed step whether the drag's owner still claims this icon.
 */
#include "placement/RemoveDragIcon.h"

#include "placement/DraggableBehavior.h"
#include "runtime/Engine.h"
#include "runtime/canvas/Button.h"

namespace quill {

void RemoveDragIcon::Start() { button = GetComponent<qr::Button>(); }

void RemoveDragIcon::FixedUpdate() {
  // Before initDone is set, an owner not yet assigned would look like one that is gone.
  if (!button || !initDone) return;
  DraggableBehavior* owner = draggableBehavior.Get();
  if (owner && owner->KnowsIcon(gameObject())) return;
  engine().Destroy(gameObject());
}

}  // namespace quill
