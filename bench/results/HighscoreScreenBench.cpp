// The shipped highscore screen (the main menu's panel, ui/HighscoreList with its ui/HighscoreRow rows) with its
// row limit raised to 1,000 and a level list of 1,000 entries, so every row is shown: one frame's scene walk (canvas
// layout and the draw list, the rows outside the view culled) while the list scrolls a little each frame. The goal
// is under 1 ms a frame. BM_HighscoreFill times refilling all rows (paging to another level).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "GameTypes.h"
#include "flow/GInstance.h"
#include "menus/MainMenu.h"
#include "results/HighscoreItemBehavior.h"
#include "results/ScoreHighscoreScreen.h"
#include "runtime/Engine.h"
#include "runtime/GameObject.h"
#include "runtime/RuntimeModules.h"
#include "runtime/canvas/CanvasSystem.h"
#include "runtime/canvas/ScrollRect.h"
#include "runtime/render/RenderSystem.h"

namespace {

constexpr int kRows = 1000;

struct Menu {
  std::unique_ptr<qr::Engine> e;
  quill::ScoreHighscoreScreen* list = nullptr;
  Menu() {
    qr::Registry::SetDefaultRegistrar(&quill::RegisterAllTypes);
    e = std::make_unique<qr::Engine>(qr::EngineConfig::Scratch(QUILLORY_BENCH_DATA_DIR));
    qr::InstallRuntimeSystems(*e);
    e->SetScreenSize(1280, 720);
    e->LoadSceneNow("MainMenu");
    list = e->FindObjectOfType<quill::ScoreHighscoreScreen>(true);
    list->LoadLimit = kRows;
    quill::GInstance* gi = quill::GInstance::Get(*e);
    for (quill::SceneDatas& level : gi->Scenes) {
      level.scores.clear();
      for (int i = 0; i < kRows; ++i) {
        auto f = std::make_shared<quill::SScoreField>();
        f->ID = i + 1;
        f->Name = "Player " + std::to_string(i + 1);
        f->Score = 100000 - 7 * i;
        level.scores.push_back(f);
      }
    }
    for (int i = 0; i < 3; ++i) e->Frame();
    e->FindObjectOfType<quill::MainMenu>()->ShowHighscores(0);
    for (int i = 0; i < 3; ++i) e->Frame();
    qr::CanvasSystem::Of(*e)->Layout();
  }
};

void BM_HighscoreScreenSceneWalk(benchmark::State& state) {
  Menu menu;
  qr::ScrollRect* scroll = menu.list->scrollRect.Get();
  qr::DrawList out;
  auto* rs = qr::RenderSystem::Of(*menu.e);
  int frame = 0;
  for (auto _ : state) {
    state.PauseTiming();
    scroll->SetVerticalNormalizedPosition(1.0f - static_cast<float>(frame++ % 200) / 200.0f);
    state.ResumeTiming();
    rs->BuildDrawList(1280, 720, out);
    benchmark::DoNotOptimize(out.commands.data());
  }
  int shown = 0;
  for (const auto& row : menu.list->scoreObjects) shown += row && row->gameObject()->activeSelf() ? 1 : 0;
  state.counters["rows"] = shown;
  state.counters["drawn"] = static_cast<double>(qr::CanvasSystem::Of(*menu.e)->DrawOrder().size());
}
BENCHMARK(BM_HighscoreScreenSceneWalk)->Unit(benchmark::kMillisecond);

void BM_HighscoreFill(benchmark::State& state) {
  Menu menu;
  for (auto _ : state) {
    menu.list->OnNextLevelHighscorePressed();
    menu.e->Frame();  // the board's answer
  }
}
BENCHMARK(BM_HighscoreFill)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
