/*
 * Stacks child rectangles vertically and sizes a parent to fit them. Both components register on
 * their object's RectTransform while enabled. PreferredHeight and Arrange walk the same filtered
 * children, so the height that Fit writes into sizeDelta.y matches the rows that Arrange places.
 */
#include "runtime/canvas/LayoutGroup.h"

#include "runtime/GameObject.h"
#include "runtime/canvas/RectTransform.h"

namespace qr {
namespace {

template <class F>
void ForActiveChildren(const GameObject* go, F&& f) {
  for (Transform* child : go->transform()->children()) {
    GameObject* c = child->gameObject();
    if (!c->activeSelf() || c->IsDestroyed()) continue;
    if (auto* rt = c->GetComponent<RectTransform>()) f(*rt);
  }
}

}  // namespace

float VerticalLayoutGroup::PreferredHeight() const {
  float h = padding.top + padding.bottom;
  int n = 0;
  ForActiveChildren(gameObject(), [&](RectTransform& rt) {
    h += rt.sizeDelta.y;
    ++n;
  });
  // Gaps lie only between rows: three rows of 20 with spacing 5 need 60 + 10, plus the padding.
  // Without the guard, an empty group would subtract one spacing.
  return h + (n > 1 ? spacing * static_cast<float>(n - 1) : 0.0f);
}

void VerticalLayoutGroup::Arrange() {
  float y = padding.top;
  ForActiveChildren(gameObject(), [&](RectTransform& rt) {
    if (childControlWidth) {
      rt.anchorMin = {0, 1};
      rt.anchorMax = {1, 1};
      // With anchors across the parent, left 10, right 30 and pivot 0.5 give a width of parent -
      // 40 and a position of -10, which puts the left edge at 10.
      rt.sizeDelta.x = -(padding.left + padding.right);
      rt.anchoredPosition.x = padding.left - (padding.left + padding.right) * rt.pivot.x;
    } else {
      rt.anchorMin = {0.5f, 1};
      rt.anchorMax = {0.5f, 1};
      rt.anchoredPosition.x = (padding.left - padding.right) * 0.5f + (rt.pivot.x - 0.5f) * rt.sizeDelta.x;
    }
    // The pivot stays where the row's author put it; its place follows from the row's top edge.
    rt.anchoredPosition.y = -y - (1 - rt.pivot.y) * rt.sizeDelta.y;
    y += rt.sizeDelta.y + spacing;
  });
}

void VerticalLayoutGroup::Awake() {
  if (!GetComponent<RectTransform>()) gameObject()->AddComponent<RectTransform>();
}

void VerticalLayoutGroup::OnEnable() {
  if (auto* rt = GetComponent<RectTransform>()) rt->group_ = this;
}

// Clears the slot only if it still holds this group, so another group enabled later stays
// registered.
void VerticalLayoutGroup::OnDisable() {
  if (auto* rt = GetComponent<RectTransform>(); rt && rt->group_ == this) rt->group_ = nullptr;
}

void ContentSizeFitter::Fit(RectTransform& rt) const {
  if (verticalFit != FitMode::PreferredSize) return;
  auto* group = GetComponent<VerticalLayoutGroup>();
  if (!group || !group->isActiveAndEnabled()) return;
  rt.sizeDelta.y = group->PreferredHeight();
}

void ContentSizeFitter::Awake() {
  if (!GetComponent<RectTransform>()) gameObject()->AddComponent<RectTransform>();
}

void ContentSizeFitter::OnEnable() {
  if (auto* rt = GetComponent<RectTransform>()) rt->fitter_ = this;
}

void ContentSizeFitter::OnDisable() {
  if (auto* rt = GetComponent<RectTransform>(); rt && rt->fitter_ == this) rt->fitter_ = nullptr;
}

}  // namespace qr
