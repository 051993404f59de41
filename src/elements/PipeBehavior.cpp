#include "elements/PipeBehavior.h"

#include <algorithm>

#include "agent/IdeaBehavior.h"
#include "flow/ISoundPlayer.h"
#include "runtime/GameObject.h"
#include "runtime/render/LineRenderer.h"
#include "runtime/render/SpriteRenderer.h"

namespace quill {

void PipeBehavior::TakeLineRenderer() {
  if (!lineRenderer) lineRenderer = GetComponent<qr::LineRenderer>();
}

void PipeBehavior::Awake() {
  // The path is known from creation on: a starter or a pipe before this one may hand it an idea in the step it
  // is made.
  TakeLineRenderer();
}

void PipeBehavior::Start() {
  if (!spriteRenderer) spriteRenderer = gameObject()->GetComponentInChildren<qr::SpriteRenderer>(true);
  TakeLineRenderer();
  RefreshLook();
}

void PipeBehavior::RefreshLook() {
  if (qr::SpriteRenderer* r = spriteRenderer.Get()) {
    if (UseHiddenSprite) {
      const qr::Asset<qr::Sprite>& s = IsHidden ? HiddenSprite : NormalSprite;
      if (s) r->sprite = s;
      if (qr::GameObject* fans = FanModules.Get()) fans->SetActive(!IsHidden);
    } else {
      r->SetEnabled(!IsHidden);
    }
  }
  TakeLineRenderer();
  // The path holder is for authoring: never drawn in play.
  if (qr::LineRenderer* l = lineRenderer.Get()) l->SetEnabled(false);
}

void PipeBehavior::Activate() {
  if (!IsHidden) return;
  IsHidden = false;
  if (qr::SpriteRenderer* r = spriteRenderer.Get()) r->color.a = 1;
  if (ISoundPlayer* s = GetComponent<ISoundPlayer>()) s->PlaySound("event_levelobject_appears");
  RefreshLook();
}

int PipeBehavior::PathPointCount() const {
  const qr::LineRenderer* l = lineRenderer.Get();
  return l ? l->positionCount() : 0;
}

qr::Vector3 PipeBehavior::PathPoint(int i) const {
  const qr::LineRenderer* l = lineRenderer.Get();
  const qr::Vector3 stored = l ? l->GetPosition(i) : qr::Vector3{};
  return transform()->position() + stored;
}

bool PipeBehavior::SetNextLine(IdeaBehavior* idea, int lastIndex) {
  const int n = PathPointCount();
  if (!idea || n == 0 || lastIndex < 0 || lastIndex > n - 1) return false;
  qr::Vector3 from, to;
  qr::GameObject* owner = gameObject();
  int index;
  if (lastIndex == n - 1) {
    PipeBehavior* next = nextPipe.Get();
    if (!next || next->IsHidden) return false;
    next->TakeLineRenderer();
    const int m = next->PathPointCount();
    if (m == 0) return false;
    // A next pipe of a single point is passed straight through to the pipe after it.
    index = std::min(1, m - 1);
    from = next->PathPoint(0);
    to = next->PathPoint(index);
    owner = next->gameObject();
  } else {
    index = lastIndex + 1;
    from = PathPoint(lastIndex);
    to = PathPoint(index);
  }
  idea->StartPipeMovement(from, to, owner, index, (to - from).Magnitude(), IsTurboPipe);
  return true;
}

}  // namespace quill
