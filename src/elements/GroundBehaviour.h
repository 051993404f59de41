#pragma once

#include "runtime/Component.h"

namespace quill {

// Marks its object (and the objects below it) as ground for the tools' placement tests: the trampoline accepts a
// collider whose object or an ancestor carries one. It has no fields and no behaviour; its presence is the
// information.
class GroundBehaviour final : public qr::Component {};

}  // namespace quill
