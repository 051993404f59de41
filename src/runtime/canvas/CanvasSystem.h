#pragma once

#include <vector>

#include "runtime/Engine.h"
#include "runtime/render/RenderSystem.h"

namespace qr {

class Canvas;
class Graphic;

// Lays out every canvas (RectTransform rectangles, scale factors, the Transforms of UI objects), draws them as
// items of the render passes, and answers which UI element is under a screen point.
class CanvasSystem : public EngineSystem, public IDrawSource {
 public:
  explicit CanvasSystem(Engine& engine);
  ~CanvasSystem() override;
  static CanvasSystem* Of(const Engine& engine) { return engine.GetSystem<CanvasSystem>(); }

  // Lays out every enabled canvas for a screen of w x h pixels.
  void Layout(int screenW, int screenH);
  void Layout() { Layout(engine_.screenWidth(), engine_.screenHeight()); }

  // The graphics under the screen point (pixels, origin bottom left) that take pointer hits, top-most first, from
  // the last layout.
  std::vector<Graphic*> RaycastAll(Vector2 screen) const;
  Graphic* Raycast(Vector2 screen) const;

  // Every graphic the last layout would draw, in drawing order (tests, tools).
  std::vector<Graphic*> DrawOrder() const;

  void BeginFrame(int w, int h) override { Layout(w, h); }
  void Collect(const CameraView& view, std::vector<SortItem>& items) override;
  void Emit(const CameraView& view, int index, DrawList& out) override;

  void Register(Canvas* c);
  void Unregister(Canvas* c);

  // Counts layout passes, so that a component that moved something since the last one knows the rectangles it
  // holds are older than its move.
  long long layoutCount() const { return layoutCount_; }

 private:
  struct Element {
    Graphic* graphic;
    Rect screen;  // pixels, origin bottom left
    Color tint;
    const Sprite* swap;
    bool hittable;  // raycastTarget, groups block, nearest canvas has a click receiver
    bool clipped;   // under a RectMask2D: drawn and hit only inside `clip` (pixels, origin bottom left)
    Rect clip;
  };
  struct Batch {
    Canvas* canvas;
    bool overlay;
    bool world;  // laid out in world units, each rectangle turned into pixels through the camera
    const Camera* camera;
    // The pixels the canvas may draw on and take hits in (origin bottom left): its camera's viewport, or for an
    // overlay the main camera's; empty for the whole screen.
    Rect clip;
    int layer, order;
    long long seq;
    std::vector<Element> elements;
  };
  bool InClip(const Batch& b, Vector2 screen) const;
  void LayoutWorldCanvas(Canvas* c, Batch b);
  // Adds a root canvas's batch and lays out and collects everything below it.
  void WalkRoot(Canvas* c, Batch b, Vector2 size, Vector2 pivot);
  // A rectangle in world units as pixels of the camera's view (none without a camera).
  Rect Project(const Camera* camera, Rect world) const;
  void Walk(GameObject* go, Vector2 parentSize, Vector2 parentPivot, int batch, float alpha, bool blocks,
            bool receiver, const Rect* mask);
  Engine& engine_;
  std::vector<Canvas*> canvases_;
  std::vector<Batch> batches_;
  int screenW_ = 0, screenH_ = 0;
  long long seq_ = 0;
  long long layoutCount_ = 0;
};

}  // namespace qr
