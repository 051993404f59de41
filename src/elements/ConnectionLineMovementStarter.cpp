/*
 * Boards walking ideas from trigger contacts. Start settles which line is served; each contact
 * then reads that line's current ends and control point and hands the ride to the idea, so nothing
 * about an idea is kept here between steps.
 */
#include "elements/ConnectionLineMovementStarter.h"

#include "agent/IdeaBehavior.h"
#include "elements/ConnectionLine.h"
#include "runtime/GameObject.h"
#include "runtime/physics/Collider2D.h"

namespace quill {

void ConnectionLineMovementStarter::Start() {
  if (!line) line = gameObject()->GetComponentInParent<ConnectionLine>();
}

void ConnectionLineMovementStarter::OnTriggerStay2D(qr::Collider2D& other) {
  IdeaBehavior* idea = other.gameObject()->GetComponent<IdeaBehavior>();
  ConnectionLine* l = line.Get();
  // The contact repeats while the idea stays in the area, so one already riding is turned away;
  // otherwise its ride would be started again.
  if (!idea || !l || !l->IsActivated() || idea->IsInConnectionMovementState()) return;
  const qr::Transform* feet = idea->GroundCheck.Get();
  if (!feet) return;
  const qr::Vector3 g = feet->position();
  const qr::Vector3 a = l->StartPosition, b = l->EndPosition;
  if (!((a.x < g.x && g.x < b.x) || (b.x < g.x && g.x < a.x))) return;

  // The ride goes the way the idea walks (a direction of 0 counts as left).
  const bool right = idea->MovementDirection() > 0;
  const qr::Vector3 low = a.x < b.x ? a : b, high = a.x < b.x ? b : a;
  const qr::Vector3 from = right ? low : high, to = right ? high : low;

  if (stakeholder && StartOnlyInMovementDirection) {
    const qr::Vector3 n = l->transform()->TransformDirection({0, 1, 0});
    if (n.x * idea->MovementDirection() > StartConnectionDotThreshold) return;
  }

  const qr::Vector2 g2(g), from2(from), to2(to);
  const float chord = (to2 - from2).Magnitude();
  if (!(chord > 0)) return;
  // Straight distance, not length along the curve: feet 1 unit from the start of a 4 unit chord
  // give t = 0.25, and the curve's point at 0.25 is what the feet must be near.
  const float t = (g2 - from2).Magnitude() / chord;
  const qr::Vector2 p(IdeaBehavior::BezierPoint(from, l->MovementBezierPoint(), to, t));
  const float d = (g2 - p).Magnitude();
  const bool close = (stakeholder && d < StartMovemetnPositionStartProximity) || d < StartMovementPositionProximity;
  if (!close) return;
  idea->StartConnectionMovement(from, to, l->MovementBezierPoint(), l->gameObject(), l->transform()->localScale().x, t);
}

}  // namespace quill
