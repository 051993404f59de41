#pragma once

#include <cstdint>

#include "runtime/Component.h"
#include "runtime/Handle.h"

namespace qr {
class Collider2D;
}

namespace quill {

// The goal: a trigger area that scores each idea by the height at which the idea's sensor enters it, and hands the
// points to the idea. It keeps no record of scored ideas: finishing stops the idea's body, so an idea produces no
// further contacts. One world unit of height is one grid height.
class FinishBehavior final : public qr::Component {
 public:
  // ---- settings ----
  int32_t PointsPerGridHeight = 10;       // points per whole grid height above the bottom of the area
  int32_t PointsAddedAfterGridCalc = 10;  // points every finish gets

  // The goal's height in grid heights; fixed, not authored.
  int32_t goalHeight = 8;
  // The goal's own trigger area, taken from its object when it starts.
  qr::Ref<qr::Collider2D> collObj;

  // The points for an entry `relativePosition` world units above the bottom of the area: whole grid heights below
  // goalHeight - 1 count as they are, anything higher counts as 9 (whatever goalHeight is). No lower clamp.
  static int32_t CalculateScore(float relativePosition, int32_t goalHeight, int32_t PointsPerGridHeight,
                                int32_t PointsAddedAfterGridCalc);

  // The text an idea's scoring sensor object carries in its name (case-sensitive).
  static constexpr const char* kSensorNamePart = "EventColl";

  void Start() override;
  void OnTriggerEnter2D(qr::Collider2D& other) override;
};

}  // namespace quill
