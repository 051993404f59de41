/*
 * Turns the object a little each frame, scaled by how much of the axis lies along z.
 */
#include "elements/ObjectRotator.h"

#include "runtime/Engine.h"
#include "runtime/GameObject.h"

namespace quill {

void ObjectRotator::Start() { objectRef = gameObject(); }

void ObjectRotator::Update() {
  qr::GameObject* go = objectRef.Get();
  const float length = RotationAxis.Magnitude();
  if (!go || RotationRate == 0 || length <= 0) return;
  // An axis of (0, 3, 4) has length 5, so a rate of 100 gives 80 degrees per second.
  const float degrees = RotationRate * engine().time().DeltaTime() * (RotationAxis.z / length);
  if (degrees == 0) return;
  qr::Transform* t = go->transform();
  t->SetLocalRotation(t->localRotation() * qr::Quaternion::FromZDegrees(degrees));
}

}  // namespace quill
