// 200 ideas from the shipped Idea template walking a long floor between two walls, headless, in a running level:
// a game instance, an unpaused level controller that holds every idea in its slots (so each idea's state machine
// runs as it does in play), a camera that sees the whole floor (so no idea switches itself off) and every runtime
// system installed. The ideas start spread along the floor about a unit apart, each facing a way of its own, so some
// walk free, some meet head-on and push (ideas turn only at walls and ground, never at each other), and the outer
// ones turn at the walls. Over the timed 20 s jams grow out of the meetings: the counters show the mix at the end.
//
// BM_IdeasFixedStep times one fixed step on its own (components' FixedUpdate, the physics step, trigger calls).
// BM_IdeasFrame times a whole headless frame at time scale 1, which is that same fixed step plus the per-frame
// work (Update, animation, audio, visibility). The time column is per step. The counters say what the crowd is doing
// at the end, so a figure that looks too good can be checked against an idle or vanished crowd.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "GameTypes.h"
#include "agent/IdeaBehavior.h"
#include "flow/GInstance.h"
#include "flow/LevelData.h"
#include "runtime/Codec.h"
#include "runtime/Engine.h"
#include "runtime/Registry.h"
#include "runtime/RuntimeModules.h"
#include "runtime/Template.h"
#include "runtime/physics/Rigidbody2D.h"

namespace {

constexpr int kIdeas = 200;
constexpr float kHalfFloor = 100;  // the walkable floor runs from -100 to 100, its top at y = 0
constexpr int kWarmUpSteps = 150;  // everyone has landed and the first head-on meetings have happened
// The crowd's cost changes as it piles up and spreads out again, so every run times the same 20 s of play.
constexpr int kMeasuredSteps = 1000;

// The level around the crowd. The camera's half height of 60 shows 213 x 120 units at 16:9, the whole floor with
// room to spare. The walls are far taller than any pile of ideas can grow.
std::string LevelText() {
  char text[2048];
  std::snprintf(text, sizeof text, R"({
  "format": 1,
  "objects": [
    {"id": "game", "name": "Game", "components": [{"type": "GInstance"}]},
    {"id": "camera", "name": "Main Camera", "position": [0, 10, -10],
     "components": [{"type": "Camera", "orthographicSize": 60}]},
    {"id": "level", "name": "Level", "components": [{"type": "LevelData", "IdeasToSpawn": %d}]},
    {"name": "Floor", "layer": "Ground", "position": [0, -0.5],
     "components": [{"type": "BoxCollider2D", "size": [%g, 1]}]},
    {"name": "WallLeft", "layer": "Obstacles", "position": [%g, 10],
     "components": [{"type": "BoxCollider2D", "size": [1, 20]}]},
    {"name": "WallRight", "layer": "Obstacles", "position": [%g, 10],
     "components": [{"type": "BoxCollider2D", "size": [1, 20]}]}
  ]})",
                kIdeas, 2 * kHalfFloor + 2, -kHalfFloor - 0.5, kHalfFloor + 0.5);
  return text;
}

// A fixed little generator so every run starts from the same crowd.
struct Lcg {
  uint32_t s = 12345;
  float Next() {
    s = s * 1664525u + 1013904223u;
    return static_cast<float>(s >> 8) / static_cast<float>(1u << 24);
  }
};

[[noreturn]] void Fail(const std::string& why) {
  std::fprintf(stderr, "bench_ideas: %s\n", why.c_str());
  std::exit(1);
}

std::unique_ptr<qr::Engine> BuildCrowd() {
  qr::Registry::SetDefaultRegistrar(&quill::RegisterAllTypes);
  auto engine = std::make_unique<qr::Engine>(qr::EngineConfig::Scratch(QUILLORY_BENCH_DATA_DIR));
  qr::InstallRuntimeSystems(*engine);

  qr::CompileContext ctx("<200 ideas level>", engine->registry(), &engine->assets(), &engine->project());
  auto def = qr::CompileDataText(LevelText(), false, "IdeasBench", ctx);
  if (!ctx.ok()) Fail(ctx.errors().front());
  if (!engine->LoadSceneNow(def)) Fail("the level did not load");
  engine->Frame();  // the game instance and the level controller start; the level registers
  quill::LevelData* level = quill::GInstance::LD(*engine);
  if (!level) Fail("no level controller registered");

  // Released the way the spawner releases them: entered in the level's slots and told their slot before Start.
  Lcg rng;
  const qr::TemplateRef idea(&engine->assets(), "Idea");
  const float spacing = (2 * kHalfFloor - 4) / kIdeas;
  for (int i = 0; i < kIdeas; ++i) {
    float x = -kHalfFloor + 2 + spacing * (static_cast<float>(i) + 0.2f + 0.6f * rng.Next());
    qr::GameObject* go = engine->Instantiate(idea, qr::Vector3{x, 0.32f, 0}, qr::Quaternion::Identity());
    if (!go) Fail("the Idea template did not instantiate");
    auto* behavior = go->GetComponent<quill::IdeaBehavior>();
    if (!behavior) Fail("the Idea template has no IdeaBehavior");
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

// What the crowd is doing now: live ideas, ideas in the walking state, ideas actually moving sideways, how many face
// right, and how many stand on another idea.
void ReportCrowd(benchmark::State& state, qr::Engine& engine) {
  int alive = 0, walking = 0, moving = 0, right = 0, stacked = 0;
  for (quill::IdeaBehavior* idea : engine.FindObjectsOfType<quill::IdeaBehavior>()) {
    ++alive;
    if (idea->state() == quill::IdeaStates::Walking) ++walking;
    if (idea->movementDirection > 0) ++right;
    if (idea->transform()->position().y > 0.6f) ++stacked;  // standing on another idea
    if (qr::Rigidbody2D* rb = idea->rigidbody2d.Get(); rb && std::fabs(rb->velocity().x) > 0.1f) ++moving;
  }
  state.counters["ideas"] = alive;
  state.counters["walking"] = walking;
  state.counters["moving"] = moving;
  state.counters["facingRight"] = right;
  state.counters["stacked"] = stacked;
}

void BM_IdeasFixedStep(benchmark::State& state) {
  auto engine = BuildCrowd();
  for (auto _ : state) engine->StepFixed();
  ReportCrowd(state, *engine);
}
BENCHMARK(BM_IdeasFixedStep)->Unit(benchmark::kMicrosecond)->Iterations(kMeasuredSteps);

void BM_IdeasFrame(benchmark::State& state) {
  auto engine = BuildCrowd();
  for (auto _ : state) engine->Frame();
  ReportCrowd(state, *engine);
}
BENCHMARK(BM_IdeasFrame)->Unit(benchmark::kMicrosecond)->Iterations(kMeasuredSteps);

}  // namespace

BENCHMARK_MAIN();
