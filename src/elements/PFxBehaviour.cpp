/*
 * Removes the whole effect object, not just this component.
 */
#include "elements/PFxBehaviour.h"

#include "runtime/Engine.h"

namespace quill {

void PFxBehaviour::DestroyPFx() { engine().Destroy(gameObject()); }

}  // namespace quill
