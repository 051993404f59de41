#include "elements/GapBehavior.h"

#include "agent/IdeaBehavior.h"
#include "runtime/GameObject.h"
#include "runtime/physics/Collider2D.h"

namespace quill {

void GapBehavior::OnTriggerEnter2D(qr::Collider2D& other) {
  // The idea's own object only: its sensor child entering must not kill it a second time.
  IdeaBehavior* idea = other.gameObject()->GetComponent<IdeaBehavior>();
  if (!idea || idea->isDead()) return;
  idea->Die();
}

}  // namespace quill
