#pragma once

#include "runtime/Component.h"

namespace qr {

// The click receiver of a canvas: without an enabled one, the canvas's graphics take no pointer hits.
class GraphicRaycaster : public Component {
 public:
};

}  // namespace qr
