#pragma once

#include <string>
#include <vector>

#include "runtime/Component.h"
#include "runtime/Math.h"
#include "runtime/Template.h"

namespace qr {

// One effect an EffectSpawner can make, by the name animation events and buttons use.
struct SpawnableEffect {
  std::string name;
  TemplateRef effect;
};

// Makes effect objects where its object is: `Spawn("death")` instantiates the template listed under that name at
// the object's world position (plus `offset`), unparented, so the effect stays where the event happened and
// outlives the object (an idea destroyed at the end of its death animation leaves its burst to finish). Animation
// events call it: an object's animator can only reach its own object's components, and an effect drawn on the
// object itself would change which of its renderers the cameras see. The effect cleans itself up (a particle
// system's stopAction or onFinished).
class EffectSpawner : public Component {
 public:
  std::vector<SpawnableEffect> effects;
  Vector3 offset;

  // Logs an error (once per name) for a name that is not listed.
  void Spawn(std::string name);

 private:
  std::vector<std::string> unknownTold_;
};

}  // namespace qr
