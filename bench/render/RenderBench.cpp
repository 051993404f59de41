// A frame of 1,000 sprites and 100 UI elements: drawn offscreen whole, and the scene walk alone (culling,
// sorting, canvas layout, building the draw list: everything but SDL's own drawing).
#include <benchmark/benchmark.h>

#include <memory>

#include "GameTypes.h"
#include "runtime/Engine.h"
#include "runtime/Replay.h"
#include "runtime/Sprite.h"
#include "runtime/canvas/Canvas.h"
#include "runtime/canvas/GraphicRaycaster.h"
#include "runtime/canvas/Image.h"
#include "runtime/canvas/RectTransform.h"
#include "runtime/canvas/Text.h"
#include "runtime/RuntimeModules.h"
#include "runtime/render/Camera.h"
#include "runtime/render/RenderBackend.h"
#include "runtime/render/RenderSystem.h"
#include "runtime/render/SpriteRenderer.h"
#include "services/LocalizationDatabase.h"

namespace {

std::unique_ptr<qr::Engine> MakeFrame() {
  qr::Registry::SetDefaultRegistrar(&quill::RegisterAllTypes);
  auto e = std::make_unique<qr::Engine>(qr::EngineConfig::Scratch(QUILLORY_BENCH_DATA_DIR));
  qr::InstallRuntimeSystems(*e);
  qr::GameObject* cam = e->CreateObject("Camera");
  cam->transform()->SetPosition({0, 0, -10});
  cam->AddComponent<qr::Camera>();
  auto bulb = e->assets().Load<qr::Sprite>("sprites/sample/Bulb.svg");
  auto block = e->assets().Load<qr::Sprite>("sprites/sample/Platform.svg");
  // 1,000 sprites on a 40 x 25 grid wider than the view: about half are culled, as in a scrolled level.
  for (int i = 0; i < 1000; ++i) {
    qr::GameObject* go = e->CreateObject("s");
    go->transform()->SetPosition({-20 + (i % 40) * 1.0f, -6 + (i / 40) * 0.5f, 0});
    auto* sr = go->AddComponent<qr::SpriteRenderer>();
    sr->sprite = i % 3 ? bulb : block;
    sr->sortingOrder = i % 7;
  }
  qr::GameObject* cgo = e->CreateObject("Canvas");
  cgo->AddComponent<qr::RectTransform>();
  cgo->AddComponent<qr::Canvas>();
  cgo->AddComponent<qr::GraphicRaycaster>();
  auto panel = e->assets().Load<qr::Sprite>("sprites/ui/Button.svg");
  for (int i = 0; i < 50; ++i) {
    qr::GameObject* b = e->CreateObject("button", cgo->transform());
    auto* rt = b->AddComponent<qr::RectTransform>();
    rt->anchorMin = rt->anchorMax = {0, 1};
    rt->pivot = {0, 1};
    rt->anchoredPosition = {10.0f + (i % 10) * 125, -10.0f - (i / 10) * 60};
    rt->sizeDelta = {120, 50};
    b->AddComponent<qr::Image>()->sprite = panel;
    qr::GameObject* l = e->CreateObject("label", b->transform());
    auto* lr = l->AddComponent<qr::RectTransform>();
    lr->anchorMin = {0, 0};
    lr->anchorMax = {1, 1};
    lr->sizeDelta = {0, 0};
    l->AddComponent<qr::Text>()->text = "Tool " + std::to_string(i);
  }
  e->Frame();
  return e;
}

void BM_SceneWalk(benchmark::State& state) {
  auto e = MakeFrame();
  auto* rs = qr::RenderSystem::Of(*e);
  qr::DrawList list;
  for (auto _ : state) {
    rs->UpdateVisibility();
    rs->BuildDrawList(1280, 720, list);
    benchmark::DoNotOptimize(list.commands.data());
  }
  state.counters["commands"] = static_cast<double>(list.commands.size());
}
BENCHMARK(BM_SceneWalk)->Unit(benchmark::kMicrosecond);

void BM_FrameOffscreen(benchmark::State& state) {
  auto e = MakeFrame();
  auto* rs = qr::RenderSystem::Of(*e);
  qr::OffscreenRenderBackend out(1280, 720);
  rs->Render(out);  // rasters and text made once, as after the first frame of a scene
  for (auto _ : state) rs->Render(out);
}
BENCHMARK(BM_FrameOffscreen)->Unit(benchmark::kMillisecond);

// A shipped scene as the executable starts it: the first scene booted, then the named one, with a replay's input
// when given, run `frames` frames so that fades and start-up animations are over.
std::unique_ptr<qr::Engine> MakeShippedScene(const std::string& scene, const std::string& replay, int frames) {
  qr::Registry::SetDefaultRegistrar(&quill::RegisterAllTypes);
  auto e = std::make_unique<qr::Engine>(qr::EngineConfig::Scratch(QUILLORY_BENCH_DATA_DIR));
  qr::InstallRuntimeSystems(*e);
  quill::LocalizationDatabase::Init(*e);
  e->LoadSceneNow(e->project().firstScene);
  if (scene != e->project().firstScene) e->LoadScene(scene);
  if (!replay.empty()) {
    qr::Replay r;
    std::vector<std::string> errors;
    if (qr::Replay::Load(std::string(QUILLORY_BENCH_DATA_DIR) + "/solutions/" + replay, r, errors))
      for (auto& ev : r.events) e->input().Push(ev);
  }
  for (int i = 0; i < frames; ++i) e->Frame();
  return e;
}

// One frame of a shipped scene as the window makes it: the engine's frame (game, animation, physics), the scene
// walk and the drawing, offscreen at 1280x720, incrementally as the window draws (argument 1) or whole (0).
// Counters per frame: frames that changed the picture, operations drawn, pixels drawn again, static layers made.
void BM_ShippedFrame(benchmark::State& state, const char* scene, const char* replay) {
  auto e = MakeShippedScene(scene, replay, 150);
  auto* rs = qr::RenderSystem::Of(*e);
  qr::OffscreenRenderBackend out(1280, 720);
  out.SetDataFolder(e->assets().dataDir());
  out.SetIncremental(state.range(0) != 0);
  rs->Render(out);
  double changed = 0, opsDrawn = 0, pixels = 0, layers = 0, whole = 0;
  for (auto _ : state) {
    e->Frame();
    rs->Render(out);
    const qr::FrameDrawStats& f = out.lastFrame();
    changed += f.changed;
    opsDrawn += f.opsDrawn;
    pixels += static_cast<double>(f.pixelsChanged);
    layers += f.staticLayerBuilt;
    whole += f.changed && f.whole;
  }
  qr::DrawList list;
  rs->BuildDrawList(1280, 720, list);
  state.counters["commands"] = static_cast<double>(list.commands.size());
  state.counters["changed"] = benchmark::Counter(changed, benchmark::Counter::kAvgIterations);
  state.counters["opsDrawn"] = benchmark::Counter(opsDrawn, benchmark::Counter::kAvgIterations);
  state.counters["pixels"] = benchmark::Counter(pixels, benchmark::Counter::kAvgIterations);
  state.counters["layers"] = layers;
  state.counters["whole"] = benchmark::Counter(whole, benchmark::Counter::kAvgIterations);
  state.counters["staticOps"] = out.lastFrame().staticOps;
}
BENCHMARK_CAPTURE(BM_ShippedFrame, menu, "MainMenu", "")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ShippedFrame, level_paused, "Level1", "")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ShippedFrame, level_playing, "Level1", "Level1.replay")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
