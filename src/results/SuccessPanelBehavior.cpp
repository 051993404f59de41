/*
 * Fills in unset references, resets fadeFinished and subscribes to the score screen, whose event
 * then sets fadeIn.
 */
#include "results/SuccessPanelBehavior.h"

#include "results/ScoreSubmitScreen.h"
#include "runtime/GameObject.h"
#include "runtime/animation/Animator.h"

namespace quill {

void SuccessPanelBehavior::Start() {
  if (!scoreSubmitScreen) scoreSubmitScreen = gameObject()->GetComponentInParent<ScoreSubmitScreen>();
  if (!animator) animator = GetComponent<qr::Animator>();
  if (qr::Animator* a = animator.Get()) a->SetBool("fadeFinished", false);
  if (ScoreSubmitScreen* s = scoreSubmitScreen.Get()) {
    // The listener holds a Ref instead of this and checks it at each raise, so an empty one makes
    // the raise do nothing.
    qr::Ref<SuccessPanelBehavior> self(this);
    OnCalculationFinishedAction = s->OnCalculationFinishedEvent.AddListener([self] {
      if (SuccessPanelBehavior* p = self.Get()) p->OnCalculationFinished();
    });
  }
}

void SuccessPanelBehavior::OnCalculationFinished() {
  if (qr::Animator* a = animator.Get()) a->SetBool("fadeIn", true);
}

}  // namespace quill
