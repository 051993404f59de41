// The tools in play, headless, in a running level built from the shipped templates (Idea, tools/Ladder,
// tools/Stopper, tools/Grid, ui/IngameHud). A floor runs from -100 to 100 (top at y 0); twenty revealed shelves 4
// wide stand 3 above it, every 10 units, each with a placed ladder under its left end and a placed stopper on the
// floor 3 units past its right end. 200 ideas start spread along the floor, facing either way. Ideas walking into
// a ladder climb it through the shelf's end and walk on along the shelf, drop off its far end, turn at the stopper
// and come back under the shelf to the ladder: the crowd keeps climbing, walking, falling and turning.
//
// BM_ToolsFixedStep times one fixed step of that level (components' FixedUpdate, the ladders' trigger rules, the
// physics step). The counters say what the crowd is doing at the end.
//
// BM_PositionLadderMove times one pointer move of a ladder being dragged in that level: the event system routes
// the move (its UI hit test included) to the tool button's DraggableBehavior, whose Reposition refreshes the
// ladder's look with its placement test (the clearance box, the foot and top circles) and moves it to the next
// grid cell. The pointer goes back and forth between two cells, so every move is a real move.
// BM_LadderPlacementTest times the placement test alone.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "GameTypes.h"
#include "agent/IdeaBehavior.h"
#include "flow/GInstance.h"
#include "flow/LevelData.h"
#include "placement/DraggableBehavior.h"
#include "placement/LadderBehavior.h"
#include "runtime/Codec.h"
#include "runtime/Engine.h"
#include "runtime/Registry.h"
#include "runtime/RuntimeModules.h"
#include "runtime/Template.h"
#include "runtime/canvas/EventSystem.h"
#include "runtime/physics/Physics2D.h"
#include "runtime/physics/Rigidbody2D.h"

namespace {

constexpr int kIdeas = 200;
constexpr int kShelves = 20;
constexpr int kWarmUpSteps = 300;
constexpr int kMeasuredSteps = 1000;

[[noreturn]] void Fail(const std::string& why) {
  std::fprintf(stderr, "bench_tools: %s\n", why.c_str());
  std::exit(1);
}

std::string LevelText() {
  std::string shelves;
  for (int k = 0; k < kShelves; ++k) {
    char s[256];
    std::snprintf(s, sizeof s,
                  R"(,{"name": "Shelf%d", "layer": "Ground", "position": [%g, 2.75],
                      "components": [{"type": "BoxCollider2D", "size": [4, 0.5]}, {"type": "PlatformBase"}]})",
                  k, -97.0 + 10 * k + 2);
    shelves += s;
  }
  return R"({"format": 1, "objects": [
    {"id": "game", "name": "Game", "components": [{"type": "GInstance"}]},
    {"id": "camera", "name": "Main Camera", "position": [0, 10, -10],
     "components": [{"type": "Camera", "orthographicSize": 60}]},
    {"id": "level", "name": "Level", "components": [{"type": "LevelData", "IdeasToSpawn": 200,
      "canvas": {"object": "hud", "component": "IngameCanvas"}, "grid": {"object": "grid", "component": "GridRenderer"},
      "placeables": [{"prefab": {"template": "tools/Ladder"}, "enabledOnStart": true, "startAmmount": 1000}, {}, {}, {}]}]},
    {"id": "grid", "instance": "tools/Grid"},
    {"id": "hud", "instance": "ui/IngameHud"},
    {"name": "Floor", "layer": "Ground", "position": [0, -0.5], "components": [{"type": "BoxCollider2D", "size": [202, 1]}]},
    {"name": "WallLeft", "layer": "Obstacles", "position": [-100.5, 10], "components": [{"type": "BoxCollider2D", "size": [1, 20]}]},
    {"name": "WallRight", "layer": "Obstacles", "position": [100.5, 10], "components": [{"type": "BoxCollider2D", "size": [1, 20]}]})" +
         shelves + "]}";
}

struct Lcg {
  uint32_t s = 12345;
  float Next() {
    s = s * 1664525u + 1013904223u;
    return static_cast<float>(s >> 8) / static_cast<float>(1u << 24);
  }
};

std::unique_ptr<qr::Engine> BuildLevel() {
  qr::Registry::SetDefaultRegistrar(&quill::RegisterAllTypes);
  auto engine = std::make_unique<qr::Engine>(qr::EngineConfig::Scratch(QUILLORY_BENCH_DATA_DIR));
  qr::InstallRuntimeSystems(*engine);
  qr::CompileContext ctx("<tools level>", engine->registry(), &engine->assets(), &engine->project());
  auto def = qr::CompileDataText(LevelText(), false, "ToolsBench", ctx);
  if (!ctx.ok()) Fail(ctx.errors().front());
  if (!engine->LoadSceneNow(def)) Fail("the level did not load");
  engine->Frame();
  quill::LevelData* level = quill::GInstance::LD(*engine);
  if (!level) Fail("no level controller registered");

  const qr::TemplateRef ladder(&engine->assets(), "tools/Ladder"), stopper(&engine->assets(), "tools/Stopper");
  std::vector<qr::GameObject*> tools;
  for (int k = 0; k < kShelves; ++k) {
    const float x0 = -97.0f + 10 * static_cast<float>(k);
    tools.push_back(engine->Instantiate(ladder, qr::Vector3{x0 + 0.5f, 1.5f, 0}, qr::Quaternion::Identity()));
    tools.push_back(engine->Instantiate(stopper, qr::Vector3{x0 + 6.5f, 0.5f, 0}, qr::Quaternion::Identity()));
  }
  engine->Frame();  // the tools start: placing look, colliders off
  for (qr::GameObject* t : tools) {
    auto* p = t ? t->GetComponent<quill::IPlaceable>() : nullptr;
    if (!p || !p->IsPlaceable())
      Fail("the " + t->name() + " at x " + std::to_string(t->transform()->position().x) + " may not stand there");
    p->OnPlaced();
  }
  qr::Physics2D::SyncTransforms(*engine);

  Lcg rng;
  const qr::TemplateRef idea(&engine->assets(), "Idea");
  const float spacing = 196.0f / kIdeas;
  for (int i = 0; i < kIdeas; ++i) {
    const float x = -98 + spacing * (static_cast<float>(i) + 0.2f + 0.6f * rng.Next());
    qr::GameObject* go = engine->Instantiate(idea, qr::Vector3{x, 0.32f, 0}, qr::Quaternion::Identity());
    auto* behavior = go ? go->GetComponent<quill::IdeaBehavior>() : nullptr;
    if (!behavior) Fail("the Idea template did not instantiate");
    behavior->movementDirection = rng.Next() < 0.5f ? -1.f : 1.f;
    level->Ideas[static_cast<size_t>(i)] = go;
    level->IdeasSpawned += 1;
    level->IdeasActive += 1;
    behavior->OnSpawned(i);
  }
  level->SetGamePaused(false);
  for (int i = 0; i < kWarmUpSteps; ++i) engine->Frame();
  return engine;
}

void ReportCrowd(benchmark::State& state, qr::Engine& engine) {
  int alive = 0, climbing = 0, walking = 0, onShelves = 0;
  for (quill::IdeaBehavior* idea : engine.FindObjectsOfType<quill::IdeaBehavior>()) {
    ++alive;
    if (idea->state() == quill::IdeaStates::Climbing) ++climbing;
    if (idea->state() == quill::IdeaStates::Walking) ++walking;
    if (idea->transform()->position().y > 3) ++onShelves;
  }
  state.counters["ideas"] = alive;
  state.counters["climbing"] = climbing;
  state.counters["walking"] = walking;
  state.counters["onShelves"] = onShelves;
}

void BM_ToolsFixedStep(benchmark::State& state) {
  auto engine = BuildLevel();
  for (auto _ : state) engine->StepFixed();
  ReportCrowd(state, *engine);
}
BENCHMARK(BM_ToolsFixedStep)->Unit(benchmark::kMicrosecond)->Iterations(kMeasuredSteps);

qr::InputEvent Pointer(qr::InputEvent::Type type, qr::Vector2 at, bool world) {
  qr::InputEvent e;
  e.type = type;
  e.position = at;
  e.worldUnits = world;
  return e;
}

void BM_PositionLadderMove(benchmark::State& state) {
  auto engine = BuildLevel();
  quill::GInstance::LD(*engine)->SetGamePaused(true);
  auto* es = qr::EventSystem::Of(*engine);
  // Tool button 0 of the HUD, then past the drag threshold: the ladder is spawned and follows the pointer.
  es->Process(Pointer(qr::InputEvent::Type::PointerDown, {66, 662}, false));
  es->Process(Pointer(qr::InputEvent::Type::PointerMove, {100, 630}, false));
  engine->Frame();  // the spawned ladder starts
  const qr::Vector2 cells[] = {{-84.5f, -0.5f}, {-85.5f, -0.5f}};
  int n = 0;
  for (auto _ : state) es->Process(Pointer(qr::InputEvent::Type::PointerMove, cells[n++ & 1], true));
  int ladders = 0;
  for (auto* l : engine->FindObjectsOfType<quill::LadderBehavior>()) ladders += l->collider2d->enabled() ? 0 : 1;
  state.counters["positioned"] = ladders;
}
BENCHMARK(BM_PositionLadderMove)->Unit(benchmark::kMicrosecond);

// One Reposition alone, as a fixed step of a click-based positioning or a drag notification runs it: the pointer
// is moved (untimed) and the dragged ladder's DraggableBehavior repositions it (timed).
void BM_RepositionLadder(benchmark::State& state) {
  auto engine = BuildLevel();
  quill::GInstance::LD(*engine)->SetGamePaused(true);
  auto* es = qr::EventSystem::Of(*engine);
  es->Process(Pointer(qr::InputEvent::Type::PointerDown, {66, 662}, false));
  es->Process(Pointer(qr::InputEvent::Type::PointerMove, {100, 630}, false));
  engine->Frame();
  quill::DraggableBehavior* drag = engine->FindObjectOfType<quill::DraggableBehavior>();
  for (auto* d : engine->FindObjectsOfType<quill::DraggableBehavior>())
    if (d->draggedObj) drag = d;
  const qr::Vector2 cells[] = {{-84.5f, -0.5f}, {-85.5f, -0.5f}};
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Moves the pointer without the drag notification: the button's drag handler is told by the timed call.
    drag->isClickBased = true;
    es->Process(Pointer(qr::InputEvent::Type::PointerMove, cells[n++ & 1], true));
    drag->isClickBased = false;
    state.ResumeTiming();
    drag->Drag();
  }
  state.counters["x"] = drag->draggedObj->transform()->position().x;
}
BENCHMARK(BM_RepositionLadder)->Unit(benchmark::kMicrosecond);

void BM_LadderPlacementTest(benchmark::State& state) {
  auto engine = BuildLevel();
  quill::GInstance::LD(*engine)->SetGamePaused(true);
  qr::GameObject* go = engine->Instantiate(qr::TemplateRef(&engine->assets(), "tools/Ladder"),
                                           qr::Vector3{-84.5f, 1.5f, 0}, qr::Quaternion::Identity());
  engine->Frame();
  auto* ladder = go->GetComponent<quill::LadderBehavior>();
  int placeable = 0;
  for (auto _ : state) placeable += ladder->IsPlaceable() ? 1 : 0;
  state.counters["placeable"] = placeable > 0;
}
BENCHMARK(BM_LadderPlacementTest)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
