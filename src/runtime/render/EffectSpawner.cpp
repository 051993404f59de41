/*
 * Looks the name up in list order, so the first of two equal names wins, and instantiates its
 * template or reports the unknown name.
 */
#include "runtime/render/EffectSpawner.h"

#include <algorithm>

#include "runtime/Engine.h"
#include "runtime/GameObject.h"
#include "runtime/Log.h"
#include "runtime/Transform.h"

namespace qr {

void EffectSpawner::Spawn(std::string name) {
  for (const SpawnableEffect& e : effects) {
    if (e.name != name) continue;
    // A listed name without a template makes nothing and logs nothing.
    if (!e.effect) return;
    Vector3 at = transform()->position() + offset;
    engine().Instantiate(e.effect, at, Quaternion::Identity(), nullptr);
    return;
  }
  // Names already reported are remembered per spawner, so a repeating event logs once.
  if (std::find(unknownTold_.begin(), unknownTold_.end(), name) != unknownTold_.end()) return;
  unknownTold_.push_back(name);
  std::string names;
  for (const SpawnableEffect& e : effects) names += (names.empty() ? "" : ", ") + Quote(e.name);
  Log::Error("EffectSpawner on '" + gameObject()->name() + "': no effect named " + Quote(name) +
             (names.empty() ? " (none listed)" : " (it has " + names + ")"));
}

}  // namespace qr
