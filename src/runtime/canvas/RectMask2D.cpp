/*
 * Registers the mask on its object's RectTransform while enabled and withdraws it on disable,
 * unless another mask has taken the slot since.
 */
#include "runtime/canvas/RectMask2D.h"

#include "runtime/GameObject.h"
#include "runtime/canvas/RectTransform.h"

namespace qr {

void RectMask2D::Awake() {
  if (!GetComponent<RectTransform>()) gameObject()->AddComponent<RectTransform>();
}

void RectMask2D::OnEnable() {
  if (auto* rt = GetComponent<RectTransform>()) rt->mask_ = this;
}

void RectMask2D::OnDisable() {
  if (auto* rt = GetComponent<RectTransform>(); rt && rt->mask_ == this) rt->mask_ = nullptr;
}

}  // namespace qr
