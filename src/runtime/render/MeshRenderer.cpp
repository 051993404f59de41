/*
 * Gives a renderer that draws nothing a zero-size box.
 */
#include "runtime/render/MeshRenderer.h"

#include "runtime/Transform.h"

namespace qr {

Bounds MeshRenderer::bounds() const { return {Vector2(transform()->position()), {}}; }

}  // namespace qr
