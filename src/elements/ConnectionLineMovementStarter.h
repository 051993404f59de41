#pragma once

#include "runtime/Component.h"
#include "runtime/Handle.h"

namespace qr {
class Collider2D;
}

namespace quill {

class ConnectionLine;
class StakeholderBehavior;

// Puts a walking idea onto a connection line. It owns a trigger area along the line, typically at the foot of a
// stakeholder's start connection; every fixed step an idea's own collider stays in it, the starter checks whether
// the idea's feet (its GroundCheck point) are on the line's curve, and if so starts the idea's ride the way it
// walks, joining the curve where it stands (its progress the fraction of the chord walked from the ride's start).
//
// The idea boards an activated line only, and only between the line's two ends in x (strictly). A starter serving a
// stakeholder's start connection (`stakeholder` set) allows the wider StartMovemetnPositionStartProximity and, with
// StartOnlyInMovementDirection, refuses ideas walking the way the line's normal points (more than
// StartConnectionDotThreshold): on a stretched line that is a ride downhill steeper than 30 degrees, so ideas
// board a start connection only walking towards its stakeholder.
class ConnectionLineMovementStarter final : public qr::Component {
 public:
  qr::Ref<StakeholderBehavior> stakeholder;  // none for a starter on a line between stakeholders
  qr::Ref<ConnectionLine> line;              // none: the line of its own object or its nearest ancestor
  bool StartOnlyInMovementDirection = true;
  float StartConnectionDotThreshold = 0.5f;
  float StartMovementPositionProximity = 0.03f;       // world units
  float StartMovemetnPositionStartProximity = 0.15f;  // world units, with a stakeholder

  void Start() override;
  void OnTriggerStay2D(qr::Collider2D& other) override;
};

}  // namespace quill
