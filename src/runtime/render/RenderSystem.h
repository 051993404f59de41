#pragma once

#include <vector>

#include "runtime/Engine.h"
#include "runtime/render/RenderTypes.h"

namespace qr {

class Camera;
class Renderer;
class IRenderBackend;
class IDrawSource;

// What a camera pass draws, as the scene walk hands it to draw sources.
struct CameraView {
  const Camera* camera = nullptr;  // none for the pass over the whole screen after every camera
  Rect pixelRect;                  // output pixels, origin bottom left
  int screenW = 0, screenH = 0;
};

// An item of a camera pass, sorted with the scene's renderers by (layer, order, depth, sequence).
struct SortItem {
  int layer = 0;
  int order = 0;
  float depth = 0;  // larger = further away, drawn first
  long long seq = 0;
  Renderer* renderer = nullptr;  // a scene renderer, or
  IDrawSource* source = nullptr;  // the source that added it, asked to emit its item `index`
  int index = 0;
};

// Something besides scene renderers that draws in camera passes (the canvas UI).
class IDrawSource {
 public:
  virtual ~IDrawSource() = default;
  // At the start of every draw list, for an output of w x h pixels.
  virtual void BeginFrame(int w, int h) {}
  // Adds the items to draw in this pass; view.camera is none for the last pass over the whole screen.
  virtual void Collect(const CameraView& view, std::vector<SortItem>& items) = 0;
  virtual void Emit(const CameraView& view, int index, DrawList& out) = 0;
};

// The scene walk: finds what each camera sees, sorts it, and turns it into a draw list; keeps the renderers'
// visibility up to date every frame (headless as well), and draws into a backend when one is attached.
class RenderSystem : public EngineSystem {
 public:
  explicit RenderSystem(Engine& engine) : engine_(engine) {}

  static RenderSystem* Of(const Engine& engine) { return engine.GetSystem<RenderSystem>(); }

  // The whole frame for an output of w x h pixels: letterbox black, each camera's background and sorted items,
  // then the screen-wide pass.
  void BuildDrawList(int w, int h, DrawList& out);
  // Builds and draws into the backend (without presenting); true when the picture changed.
  bool Render(IRenderBackend& backend);

  // Recomputes visibility against every camera and sends the notifications.
  void UpdateVisibility();

  void AddSource(IDrawSource* source) { sources_.push_back(source); }
  void RemoveSource(IDrawSource* source) { std::erase(sources_, source); }

  void Frame() override { UpdateVisibility(); }

  // Called by Renderer::OnEnable / OnDisable.
  void Register(Renderer* r);
  void Unregister(Renderer* r);
  const std::vector<Renderer*>& renderers() const { return renderers_; }
  // Enabled cameras on active objects, in the order they were enabled.
  const std::vector<Camera*>& cameras() const { return cameras_; }
  void RegisterCamera(Camera* c);
  void UnregisterCamera(Camera* c) { std::erase(cameras_, c); }

  Engine& engine() const { return engine_; }

  // Numbers the plays of particle systems in this run, so that every burst gets a pattern of its own that the
  // same run (same seed, same input) plays again.
  uint64_t NextParticleSerial() { return ++particleSerial_; }

 private:
  void SetVisible(Renderer* r, bool visible);
  void Notify(GameObject* go, bool visible);
  Engine& engine_;
  std::vector<Ref<GameObject>> pendingInvisible_;
  std::vector<Rect> cameraRects_;
  DrawList list_;
  std::vector<Renderer*> renderers_;
  std::vector<Camera*> cameras_;
  std::vector<IDrawSource*> sources_;
  std::vector<SortItem> items_;
  long long seq_ = 0;
  uint64_t particleSerial_ = 0;
};

// Draws one sprite into a pixel rectangle of the list (used by the canvas as well).
void EmitSprite(DrawList& out, const Sprite* sprite, Rect topLeftPixels, Color color, float angle, bool flipX,
                bool flipY);

}  // namespace qr
