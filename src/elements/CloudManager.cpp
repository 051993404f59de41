/*
 * Passes a cloud's settings to its controller and scales its object.
 */
#include "elements/CloudManager.h"

#include "elements/JumpingIdeaBulbController.h"
#include "runtime/GameObject.h"

namespace quill {

void CloudManager::Apply() {
  JumpingIdeaBulbController* controller = cloudAnimProperties.Get();
  qr::GameObject* cloud = cloudObject.Get();
  if (!controller || !cloud) return;
  controller->AnimSpeedFactor = cloudSpeed;
  controller->AnimCycleOffset = cloudOffset;
  cloud->transform()->SetLocalScale({cloudSize, cloudSize, 0});
  // Comes last, so that the controller applies the two values stored above.
  controller->Apply();
}

}  // namespace quill
