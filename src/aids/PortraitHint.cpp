/*
 * Polls the screen's orientation and copies it to the hint's active flag.
 */
#include "aids/PortraitHint.h"

#include "aids/ScreenToolsExtension.h"
#include "runtime/GameObject.h"

namespace quill {

void PortraitHint::Apply() {
  qr::GameObject* h = hint.Get();
  if (!h) return;
  const bool show = !ScreenToolsExtension::isInLandscape(engine());
  // Compared first, so SetActive runs only on a change.
  if (h->activeSelf() != show) h->SetActive(show);
}

void PortraitHint::Awake() { Apply(); }

void PortraitHint::Update() { Apply(); }

}  // namespace quill
