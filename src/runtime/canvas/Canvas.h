#pragma once

#include "runtime/Component.h"
#include "runtime/Handle.h"
#include "runtime/render/RenderTypes.h"

namespace qr {

class Camera;

enum class RenderMode { ScreenSpaceOverlay, ScreenSpaceCamera, WorldSpace };
enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };

// The root of a UI tree (and, nested, a group drawn with its own sorting). Root canvases cover the screen:
// ScreenSpaceCamera (the default) lies in its camera's viewport (worldCamera, or the main camera) and sorts with
// the scene's renderers by sorting layer and order, so UI and sprites can be layered above each other;
// ScreenSpaceOverlay covers the whole window above everything. A WorldSpace canvas is a thing in the level (a label
// over an idea): its RectTransform's size is in canvas units, its Transform places and scales it in the world (a
// scale of 0.01 makes 100 canvas units one world unit), it is seen through worldCamera (or the main camera) and
// sorts with the scene's renderers like ScreenSpaceCamera; layout never moves it.
//
// A nested canvas draws inside its parent's batch unless overrideSorting is set, then it is sorted on its own.
// A disabled Canvas component hides its tree. Graphics take pointer hits only when their nearest canvas has an
// enabled GraphicRaycaster.
class Canvas : public Component {
 public:
  RenderMode renderMode = RenderMode::ScreenSpaceCamera;
  Ref<Camera> worldCamera;
  bool overrideSorting = false;
  SortingLayer sortingLayer;
  int sortingOrder = 0;
  // Scaling of a root canvas: with ScaleWithScreenSize the canvas is referenceResolution in canvas units, scaled
  // to the screen by matching width (0) or height (1), or between.
  ScaleMode uiScaleMode = ScaleMode::ScaleWithScreenSize;
  Vector2 referenceResolution{1280, 720};
  float matchWidthOrHeight = 0.5f;
  float constantScaleFactor = 1;

  // From the last layout pass.
  float scaleFactor() const { return scaleFactor_; }
  bool isRootCanvas() const;
  Canvas* rootCanvas() const;

  int sortingLayerID() const { return sortingLayer.id; }
  void SetSortingLayerID(int id);
  void SetSortingLayerName(const std::string& name);
  void SetOverrideSorting(bool v) { overrideSorting = v; }
  void SetSortingOrder(int v) { sortingOrder = v; }

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class CanvasSystem;
  float scaleFactor_ = 1;
};

}  // namespace qr
