#pragma once

#include <cstdint>

#include "runtime/Component.h"
#include "runtime/Handle.h"
#include "runtime/Template.h"

namespace qr {
class GameObject;
class Transform;
}  // namespace qr

namespace quill {

// How the spawner places a new idea. Only SpawnAtPoint creates one.
enum class SpawnType : int32_t { None = 0, SpawnAtPoint = 1, SpawnInArea = 2 };

// Creates one idea from the idea template at the spawn point, on request of its SpawnBehavior.
class Spawner : public qr::Component {
 public:
  qr::TemplateRef prefabToSpawn;
  SpawnType wayToSpawn = SpawnType::SpawnAtPoint;
  qr::Ref<qr::Transform> spawnAt;
  qr::Ref<qr::GameObject> spawnInArea;  // read by no logic

  // A new idea at spawnAt's world position, unrotated and unparented; none unless all three are set.
  qr::GameObject* Spawn();
};

}  // namespace quill
