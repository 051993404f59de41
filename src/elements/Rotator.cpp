/*
 * Multiplies a small z turn onto the local rotation each step, so the spin adds to the rotation
 * already there.
 */
#include "elements/Rotator.h"

#include "runtime/Engine.h"
#include "runtime/Transform.h"

namespace quill {

void Rotator::FixedUpdate() {
  qr::Transform* t = transform();
  t->SetLocalRotation(t->localRotation() *
                      qr::Quaternion::FromZDegrees(kDegreesPerSecond * engine().time().FixedDeltaTime()));
}

}  // namespace quill
