#include "elements/AcidBarrelBehaviour.h"

#include "agent/IdeaBehavior.h"
#include "runtime/GameObject.h"
#include "runtime/physics/Collider2D.h"

namespace quill {

void AcidBarrelBehaviour::OnTriggerEnter2D(qr::Collider2D& other) {
  IdeaBehavior* idea = other.gameObject()->GetComponent<IdeaBehavior>();
  if (!idea) return;
  // Only an idea dropping in from above dissolves; one touching the barrel level or from below dies the usual way.
  if (idea->transform()->position().y > transform()->position().y) idea->DieInAcid();
  else idea->Die();
}

}  // namespace quill
