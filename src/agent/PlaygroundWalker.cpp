/*
 * Drives the character controller on the same object once per fixed step: the obstacle check may
 * turn the direction first, then a single Move carries both the walk and the hop.
 */
#include "agent/PlaygroundWalker.h"

#include "agent/CharacterController2D.h"
#include "runtime/Engine.h"
#include "runtime/physics/Collider2D.h"
#include "runtime/physics/Physics2D.h"

namespace quill {

void PlaygroundWalker::Start() { controller_ = GetComponent<CharacterController2D>(); }

void PlaygroundWalker::FixedUpdate() {
  CharacterController2D* cc = controller_.Get();
  if (!cc) return;
  ++steps_;
  if (forwardCheck) {
    qr::Vector3 p = forwardCheck->position();
    // The walker's own colliders may lie in the box and are skipped; the break keeps two obstacles
    // from flipping the direction twice.
    for (qr::Collider2D* c : qr::Physics2D::OverlapBoxAll(engine(), {p.x, p.y}, forwardSize, 0, obstacleMask))
      if (c->gameObject() != gameObject()) {
        direction = -direction;
        break;
      }
  }
  // Testing for 0 first keeps the modulo from dividing by zero.
  bool hop = hopEvery > 0 && steps_ % hopEvery == 0;
  cc->Move(speed * static_cast<float>(direction) * engine().time().FixedDeltaTime(), false, hop);
}

}  // namespace quill
