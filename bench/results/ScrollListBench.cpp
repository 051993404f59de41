// A scroll view of 1,000 rows, as a highscore list with its row limit raised would make: each row a background
// image and three labels (place, name, score), stacked by a layout group in content sized to them, clipped by a
// mask to a view that shows about eight. BM_ScrollListSceneWalk times one frame's scene walk (canvas layout of every
// row and building the draw list, the rows outside the view culled) while the list is scrolled by the wheel a notch
// a frame; the goal is under 1 ms. BM_ScrollListWheel adds the wheel event's routing (a hit test) on its own.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "GameTypes.h"
#include "runtime/Engine.h"
#include "runtime/RuntimeModules.h"
#include "runtime/canvas/Canvas.h"
#include "runtime/canvas/CanvasSystem.h"
#include "runtime/canvas/EventSystem.h"
#include "runtime/canvas/GraphicRaycaster.h"
#include "runtime/canvas/Image.h"
#include "runtime/canvas/LayoutGroup.h"
#include "runtime/canvas/RectMask2D.h"
#include "runtime/canvas/RectTransform.h"
#include "runtime/canvas/ScrollRect.h"
#include "runtime/canvas/Text.h"
#include "runtime/render/Camera.h"
#include "runtime/render/RenderSystem.h"

namespace {

constexpr int kRows = 1000;

qr::RectTransform* Stretched(qr::GameObject* go) {
  auto* rt = go->AddComponent<qr::RectTransform>();
  rt->anchorMin = {0, 0};
  rt->anchorMax = {1, 1};
  rt->sizeDelta = {0, 0};
  return rt;
}

struct List {
  std::unique_ptr<qr::Engine> e;
  qr::ScrollRect* scroll = nullptr;
  List() {
    qr::Registry::SetDefaultRegistrar(&quill::RegisterAllTypes);
    e = std::make_unique<qr::Engine>(qr::EngineConfig::Scratch(QUILLORY_BENCH_DATA_DIR));
    qr::InstallRuntimeSystems(*e);
    qr::GameObject* cam = e->CreateObject("Camera");
    cam->transform()->SetPosition({0, 0, -10});
    cam->AddComponent<qr::Camera>()->orthographicSize = 5.5f;
    qr::GameObject* cgo = e->CreateObject("Canvas");
    cgo->AddComponent<qr::RectTransform>();
    cgo->AddComponent<qr::Canvas>();
    cgo->AddComponent<qr::GraphicRaycaster>();
    qr::GameObject* view = e->CreateObject("View", cgo->transform());
    view->AddComponent<qr::RectTransform>()->sizeDelta = {700, 420};
    view->AddComponent<qr::Image>();
    view->AddComponent<qr::RectMask2D>();
    scroll = view->AddComponent<qr::ScrollRect>();
    scroll->inertia = false;
    qr::GameObject* content = e->CreateObject("Content", view->transform());
    auto* crt = content->AddComponent<qr::RectTransform>();
    crt->anchorMin = {0, 1};
    crt->anchorMax = {1, 1};
    crt->pivot = {0.5f, 1};
    crt->sizeDelta = {0, 0};
    content->AddComponent<qr::VerticalLayoutGroup>()->spacing = 4;
    content->AddComponent<qr::ContentSizeFitter>()->verticalFit = qr::FitMode::PreferredSize;
    scroll->content = crt;
    for (int i = 0; i < kRows; ++i) {
      qr::GameObject* row = e->CreateObject("Row", content->transform());
      row->AddComponent<qr::RectTransform>()->sizeDelta = {0, 48};
      row->AddComponent<qr::Image>()->color = i % 2 ? qr::Color{1, 1, 1, 1} : qr::Color{0.9f, 0.95f, 1, 1};
      const char* texts[] = {"", "Player", ""};
      for (int c = 0; c < 3; ++c) {
        qr::GameObject* cell = e->CreateObject("Cell", row->transform());
        auto* rt = Stretched(cell);
        rt->anchorMin = {c / 3.0f, 0};
        rt->anchorMax = {(c + 1) / 3.0f, 1};
        auto* t = cell->AddComponent<qr::Text>();
        t->text = c == 0 ? std::to_string(i + 1) : c == 1 ? std::string(texts[1]) + std::to_string(i) : std::to_string(100000 - i * 7);
        t->fontSize = 22;
        t->raycastTarget = false;
      }
    }
    e->Frame();
    qr::CanvasSystem::Of(*e)->Layout();
  }
  void Wheel(float notches) {
    qr::InputEvent move;
    move.type = qr::InputEvent::Type::PointerMove;
    move.position = {640, 360};
    qr::EventSystem::Of(*e)->Process(move);
    qr::InputEvent w;
    w.type = qr::InputEvent::Type::Wheel;
    w.scroll = {0, notches};
    qr::EventSystem::Of(*e)->Process(w);
  }
};

void BM_ScrollListSceneWalk(benchmark::State& state) {
  List list;
  qr::DrawList out;
  auto* rs = qr::RenderSystem::Of(*list.e);
  int frame = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Down the list and back up again, a notch a frame.
    list.scroll->SetVerticalNormalizedPosition(1.0f - static_cast<float>(frame++ % 200) / 200.0f);
    state.ResumeTiming();
    rs->BuildDrawList(1280, 720, out);
    benchmark::DoNotOptimize(out.commands.data());
  }
  state.counters["drawn"] = static_cast<double>(qr::CanvasSystem::Of(*list.e)->DrawOrder().size());
}
BENCHMARK(BM_ScrollListSceneWalk)->Unit(benchmark::kMillisecond);

void BM_ScrollListWheel(benchmark::State& state) {
  List list;
  int frame = 0;
  for (auto _ : state) list.Wheel(frame++ % 100 < 50 ? -1.0f : 1.0f);
}
BENCHMARK(BM_ScrollListWheel)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
