/*
 * Makes one idea at the spawn point when asked; SpawnBehavior counts the release even when null
 * comes back.
 */
#include "flow/Spawner.h"

#include "runtime/Engine.h"
#include "runtime/GameObject.h"

namespace quill {

qr::GameObject* Spawner::Spawn() {
  qr::Transform* at = spawnAt.Get();
  if (!prefabToSpawn || wayToSpawn != SpawnType::SpawnAtPoint || !at) return nullptr;
  return engine().Instantiate(prefabToSpawn, at->position(), qr::Quaternion::Identity(), nullptr);
}

}  // namespace quill
