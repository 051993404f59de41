#pragma once

// Finding the parts of a network built from the shipped stakeholder templates (tests/elements/fixtures/Network.json
// and the tools' network world): the stakeholders by object name, their own lines, and the lines made between them
// when the level loads ("ConnectionLine <left>-<right>").

#include <string>

#include "agent/IdeaBehavior.h"
#include "elements/ConnectionLine.h"
#include "elements/StakeholderBehavior.h"
#include "runtime/Engine.h"
#include "runtime/GameObject.h"

namespace network_test {

inline quill::StakeholderBehavior* Stakeholder(const qr::Engine& engine, const std::string& name) {
  qr::GameObject* go = engine.Find(name);
  return go ? go->GetComponent<quill::StakeholderBehavior>() : nullptr;
}

inline quill::ConnectionLine* LineOn(const qr::Ref<qr::GameObject>& connector) {
  return connector ? connector->GetComponent<quill::ConnectionLine>() : nullptr;
}
inline quill::ConnectionLine* LeftStart(const quill::StakeholderBehavior* s) { return LineOn(s->LeftStartConnector); }
inline quill::ConnectionLine* RightStart(const quill::StakeholderBehavior* s) { return LineOn(s->RightStartConnector); }
inline quill::ConnectionLine* Centre(const quill::StakeholderBehavior* s) { return LineOn(s->CenterLineConnector); }

inline quill::ConnectionLine* Between(const qr::Engine& engine, const std::string& left, const std::string& right) {
  qr::GameObject* go = engine.Find("ConnectionLine " + left + "-" + right);
  return go ? go->GetComponent<quill::ConnectionLine>() : nullptr;
}

// The point of a line's ride at t, and the same point where the line is drawn.
inline qr::Vector3 RidePoint(const quill::ConnectionLine* l, float t) {
  return quill::IdeaBehavior::BezierPoint(l->StartPosition, l->MovementBezierPoint(), l->EndPosition, t);
}
inline qr::Vector2 DrawnPoint(const quill::ConnectionLine* l, float t) {
  return qr::Vector2(RidePoint(l, t) + l->LineRenderOffset);
}

}  // namespace network_test
