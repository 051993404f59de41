#pragma once

#include "runtime/Component.h"
#include "runtime/Math.h"
#include "runtime/render/RenderTypes.h"

namespace qr {

class RenderSystem;

// Base of everything drawn in the scene. Sorting: sorting layer first (project.json order), then sortingOrder
// (higher above), then distance from the camera (larger z further away), then creation order.
//
// Visibility: while its object is drawn by no camera (outside every camera's view, disabled, inactive) the
// renderer is invisible. On each change the components of its object get OnBecameVisible / OnBecameInvisible,
// at the end of the frame, headless runs included. A renderer starts invisible.
class Renderer : public Component {
 public:
  SortingLayer sortingLayer;
  int sortingOrder = 0;

  const std::string& sortingLayerName() const { return sortingLayer.name; }
  // Unknown names are logged as an error and leave the layer unchanged.
  void SetSortingLayerName(const std::string& name);
  int sortingLayerID() const { return sortingLayer.id; }
  // The id is the layer's index in project.json; an id outside the list is logged and ignored.
  void SetSortingLayerID(int id);

  // World-space box around what it draws.
  virtual Bounds bounds() const = 0;
  bool isVisible() const { return visible_; }

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class RenderSystem;
  friend class SpriteRenderer;
  friend class LineRenderer;
  friend class ParticleSystem;
  enum class Kind : uint8_t { Other, Sprite, Line, Particles };
  Kind kind_ = Kind::Other;  // saves a type test per item in the scene walk
  bool visible_ = false;
  long long order_ = 0;  // creation sequence, the last tie-breaker
};

}  // namespace qr
