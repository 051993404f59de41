#pragma once

#include "runtime/render/Renderer.h"

namespace qr {

// Stands for a renderer of imported meshes (particle effects and the like): it draws nothing, but carries the
// sorting layer that game code moves between layers. Its bounds are a point at the object.
class MeshRenderer : public Renderer {
 public:
  Bounds bounds() const override;
};

}  // namespace qr
