#include "elements/FinishBehavior.h"

#include <cmath>
#include <string_view>

#include "agent/IdeaBehavior.h"
#include "runtime/GameObject.h"
#include "runtime/physics/Collider2D.h"

namespace quill {

int32_t FinishBehavior::CalculateScore(float relativePosition, int32_t goalHeight, int32_t PointsPerGridHeight,
                                       int32_t PointsAddedAfterGridCalc) {
  int32_t h = static_cast<int32_t>(std::floor(relativePosition));
  // The top of the goal is one band worth 9 grid heights, whatever the goal's height.
  if (!(h < goalHeight - 1)) h = 9;
  // Wrapping 32-bit arithmetic, done unsigned so that an absurd setting cannot overflow into undefined behaviour.
  const uint32_t points = static_cast<uint32_t>(PointsAddedAfterGridCalc) +
                          static_cast<uint32_t>(PointsPerGridHeight) * static_cast<uint32_t>(h);
  return static_cast<int32_t>(points);
}

void FinishBehavior::Start() { collObj = GetComponent<qr::Collider2D>(); }

void FinishBehavior::OnTriggerEnter2D(qr::Collider2D& other) {
  qr::GameObject* entering = other.gameObject();
  IdeaBehavior* idea = entering->GetComponentInParent<IdeaBehavior>();
  if (!idea) return;
  // Only the idea's sensor scores, so each idea is scored once however many colliders it has.
  if (std::string_view(entering->name()).find(kSensorNamePart) == std::string_view::npos) return;
  const qr::Collider2D* area = collObj.Get();
  if (!area) return;
  const float relativePosition = entering->transform()->position().y - area->bounds().Min().y;
  idea->OnEnterFinish(CalculateScore(relativePosition, goalHeight, PointsPerGridHeight, PointsAddedAfterGridCalc));
}

}  // namespace quill
