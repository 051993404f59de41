/*
 * Offers ideas in the mouth's trigger area to the pipe on every stay, not just on entry, so one
 * already standing there is taken in once a hidden pipe is revealed.
 */
#include "elements/PipeBehaviorStarter.h"

#include "agent/IdeaBehavior.h"
#include "elements/PipeBehavior.h"
#include "runtime/GameObject.h"
#include "runtime/physics/Collider2D.h"

namespace quill {

void PipeBehaviorStarter::Start() {
  if (!pipeBehavior) pipeBehavior = gameObject()->GetComponentInParent<PipeBehavior>();
}

void PipeBehaviorStarter::OnTriggerStay2D(qr::Collider2D& other) {
  IdeaBehavior* idea = other.gameObject()->GetComponent<IdeaBehavior>();
  PipeBehavior* pipe = pipeBehavior.Get();
  if (!idea || idea->IsInPipeMovementState() || !pipe) return;
  if (!pipe->IsHidden) pipe->SetNextLine(idea, 0);
}

}  // namespace quill
