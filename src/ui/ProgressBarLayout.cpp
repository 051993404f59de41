/*
 * Counts the level's progress items once at start, then switches the bar's elements on or off,
 * spaces them and sizes the bar to match.
 */
#include "ui/ProgressBarLayout.h"

#include <algorithm>
#include <vector>

#include "elements/ProgressHandBehavior.h"
#include "runtime/Engine.h"
#include "runtime/GameObject.h"
#include "runtime/canvas/RectTransform.h"
#include "ui/ProgressElementController.h"

namespace quill {

void ProgressBarLayout::Start() {
  std::vector<ProgressElementController*> elements;
  for (ProgressElementController* e : gameObject()->GetComponentsInChildren<ProgressElementController>(true))
    if (e->gameObject() != gameObject()) elements.push_back(e);
  int shown = static_cast<int>(elements.size());
  if (fitToLevel) {
    const int items = static_cast<int>(engine().FindObjectsOfType<ProgressHandBehavior>().size());
    shown = std::min(shown, items);
  }
  shownElements = shown;
  // Leaving here also keeps shown - 1 from becoming -1 in the width below.
  if (shown == 0) {
    gameObject()->SetActive(false);
    return;
  }
  float halfWidth = 0;
  for (size_t k = 0; k < elements.size(); ++k) {
    qr::GameObject* go = elements[k]->gameObject();
    const bool show = static_cast<int>(k) < shown;
    go->SetActive(show);
    if (auto* rect = go->GetComponent<qr::RectTransform>(); rect && show) {
      rect->anchoredPosition.x = firstElementX + spacing * static_cast<float>(k);
      halfWidth = rect->sizeDelta.x * 0.5f;
    }
  }
  // With the default settings and three elements 40 wide, centres lie at 80, 138 and 196, and the
  // width is 80 + 116 + 20 + 14 = 230.
  if (auto* own = GetComponent<qr::RectTransform>())
    own->sizeDelta.x = firstElementX + spacing * static_cast<float>(shown - 1) + halfWidth + endPadding;
}

}  // namespace quill
