// Ideas on paths, headless, in a running level built from the shipped Idea and tools/Trampoline templates. A floor
// runs from -100 to 100 (top at y 0, ground for tools). Two loops stand on it, 40 units apart, each made of
//
// - a chain of 5 placed trampolines, 3 units apart: each throws an idea walking right onto the next one's cell, the
//   last one onto the floor beside the mouth of
// - a pipe whose mouth stands where the last trampoline lands its ideas, and which carries them up and back over the
//   chain, handing them on (nextPipe) to a second pipe that brings them down before the chain's first trampoline and
//   drops them out of its mouth, walking right, into the first trampoline's trigger.
//
// 100 ideas start spread over each loop, all walking right, so that at any moment most of them are in the air or
// in a pipe, and only a few walk the short stretches between. 10 trampolines and 4 pipes in all.
//
// BM_PathsFixedStep times one fixed step of that level (components' FixedUpdate with the trampolines' triggers and
// the pipes' starters, the paths' steps, the physics step). BM_WalkingFixedStep times the same level with the
// trampolines and pipes left out, so that the 200 ideas only walk (and meet the walls): paths set positions
// directly, with the ideas' colliders off, and should cost less. The counters say what the crowd is doing at the
// end (jumping, in a pipe, queued, walking) and the share of ideas on a path, sampled every 50 timed steps.
#include <benchmark/benchmark.h>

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
#include "placement/IPlaceable.h"
#include "runtime/Codec.h"
#include "runtime/Math.h"
#include "runtime/Engine.h"
#include "runtime/Registry.h"
#include "runtime/RuntimeModules.h"
#include "runtime/Template.h"
#include "runtime/physics/Physics2D.h"

namespace {

constexpr int kIdeas = 200;
constexpr int kTrampolines = 10;
constexpr int kWarmUpSteps = 300;
constexpr int kMeasuredSteps = 1000;

[[noreturn]] void Fail(const std::string& why) {
  std::fprintf(stderr, "bench_paths: %s\n", why.c_str());
  std::exit(1);
}

std::string Wall(const std::string& name, double x) {
  char s[256];
  std::snprintf(s, sizeof s,
                R"(,{"name": "%s", "layer": "Obstacles", "position": [%g, 5], "components": [{"type": "BoxCollider2D", "size": [1, 10]}]})",
                name.c_str(), x);
  return s;
}

// A pipe whose path holds `points` (world positions; the pipe's object stands at the first), with a mouth there
// when `mouth`, dropping ideas out along `exitX` and handing them on to `next` (an id, or none).
std::string PipeText(const std::string& id, std::vector<qr::Vector2> points, bool mouth, double exitX,
                     const std::string& next) {
  const qr::Vector2 o = points.front();
  std::string path;
  for (const qr::Vector2& p : points) {
    char s[64];
    std::snprintf(s, sizeof s, "%s[%g, %g, 0]", path.empty() ? "" : ", ", p.x - o.x, p.y - o.y);
    path += s;
  }
  char s[1024];
  std::snprintf(s, sizeof s, R"(,{"id": "%s", "name": "%s", "position": [%g, %g], "components": [
      {"type": "LineRenderer", "useWorldSpace": false, "positions": [%s]},
      {"type": "PipeBehavior", "exitVector": [%g, 0, 0]%s}])",
                id.c_str(), id.c_str(), o.x, o.y, path.c_str(), exitX,
                next.empty() ? "" : (R"(, "nextPipe": {"object": ")" + next + R"(", "component": "PipeBehavior"})").c_str());
  std::string text = s;
  if (mouth) {
    std::snprintf(s, sizeof s, R"(, "children": [{"name": "Mouth", "layer": "Triggers", "position": [0, 0.5],
       "components": [{"type": "BoxCollider2D", "size": [0.1, 1.6], "isTrigger": true},
                      {"type": "PipeBehaviorStarter", "pipeBehavior": {"object": "%s", "component": "PipeBehavior"}}]}])",
                  id.c_str());
    text += s;
  }
  return text + "}";
}

constexpr int kLoops = 2;
constexpr float kLoopSpacing = 40;
constexpr int kChain = kTrampolines / kLoops;

float LoopX(int loop) { return -20 + kLoopSpacing * static_cast<float>(loop); }

std::string LevelText(bool withPaths) {
  std::string objects = R"({"id": "game", "name": "Game", "components": [{"type": "GInstance"}]},
    {"id": "camera", "name": "Main Camera", "position": [0, 10, -10],
     "components": [{"type": "Camera", "orthographicSize": 60}]},
    {"id": "level", "name": "Level", "components": [{"type": "LevelData", "IdeasToSpawn": 200}]},
    {"name": "Floor", "layer": "Ground", "position": [0, -0.5],
     "components": [{"type": "BoxCollider2D", "size": [202, 1]}, {"type": "GroundBehaviour"}]})";
  for (int l = 0; l < kLoops; ++l) {
    const float x = LoopX(l), end = x + 3.0f * kChain;  // the last trampoline throws onto `end`
    const std::string n = std::to_string(l);
    objects += Wall("WallLeft" + n, x - 4.5) + Wall("WallRight" + n, end + 2);
    if (!withPaths) continue;
    // The mouth stands where the last trampoline lands its ideas, and the second pipe drops them into the first
    // trampoline's trigger: the ideas walk almost nowhere.
    objects += PipeText("Up" + n, {{end, 0.3f}, {end, 4}, {x + 6, 4}}, true, 1, "Down" + n);
    objects += PipeText("Down" + n, {{x + 6, 4}, {x - 2.5f, 4}, {x - 2.5f, 0.3f}}, false, 1.9, "");
  }
  return R"({"format": 1, "objects": [)" + objects + "]}";
}

struct Lcg {
  uint32_t s = 12345;
  float Next() {
    s = s * 1664525u + 1013904223u;
    return static_cast<float>(s >> 8) / static_cast<float>(1u << 24);
  }
};

std::unique_ptr<qr::Engine> BuildLevel(bool withPaths) {
  qr::Registry::SetDefaultRegistrar(&quill::RegisterAllTypes);
  auto engine = std::make_unique<qr::Engine>(qr::EngineConfig::Scratch(QUILLORY_BENCH_DATA_DIR));
  qr::InstallRuntimeSystems(*engine);
  qr::CompileContext ctx("<paths level>", engine->registry(), &engine->assets(), &engine->project());
  auto def = qr::CompileDataText(LevelText(withPaths), false, "PathsBench", ctx);
  if (!ctx.ok()) Fail(ctx.errors().front());
  if (!engine->LoadSceneNow(def)) Fail("the level did not load");
  engine->Frame();
  quill::LevelData* level = quill::GInstance::LD(*engine);
  if (!level) Fail("no level controller registered");

  if (withPaths) {
    const qr::TemplateRef trampoline(&engine->assets(), "tools/Trampoline");
    std::vector<qr::GameObject*> tools;
    for (int l = 0; l < kLoops; ++l)
      for (int k = 0; k < kChain; ++k)
        tools.push_back(engine->Instantiate(
            trampoline, qr::Vector3{LoopX(l) + 3.0f * static_cast<float>(k), 0.35f, 0}, qr::Quaternion::Identity()));
    engine->Frame();  // the tools start: placing look, colliders off
    for (qr::GameObject* t : tools) {
      auto* p = t ? t->GetComponent<quill::IPlaceable>() : nullptr;
      if (!p || !p->IsPlaceable()) Fail("a trampoline may not stand at x " + std::to_string(t->transform()->position().x));
      p->OnPlaced();
    }
    qr::Physics2D::SyncTransforms(*engine);
  }

  Lcg rng;
  const qr::TemplateRef idea(&engine->assets(), "Idea");
  for (int i = 0; i < kIdeas; ++i) {
    const float x = LoopX(i % kLoops) - 3.5f + (3.0f * kChain + 4) * rng.Next();
    qr::GameObject* go = engine->Instantiate(idea, qr::Vector3{x, 0.32f, 0}, qr::Quaternion::Identity());
    auto* behavior = go ? go->GetComponent<quill::IdeaBehavior>() : nullptr;
    if (!behavior) Fail("the Idea template did not instantiate");
    behavior->movementDirection = 1;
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
  int alive = 0, jumping = 0, inPipes = 0, queued = 0, walking = 0, dead = 0;
  for (quill::IdeaBehavior* idea : engine.FindObjectsOfType<quill::IdeaBehavior>()) {
    ++alive;
    if (idea->isDead()) ++dead;
    switch (idea->state()) {
      case quill::IdeaStates::Jump: ++jumping; break;
      case quill::IdeaStates::PipeMovement: ++inPipes; break;
      case quill::IdeaStates::JumpQueue: ++queued; break;
      case quill::IdeaStates::Walking:
      case quill::IdeaStates::LedgeJump: ++walking; break;
      default: break;
    }
  }
  state.counters["ideas"] = alive;
  state.counters["dead"] = dead;
  state.counters["jumping"] = jumping;
  state.counters["inPipes"] = inPipes;
  state.counters["queued"] = queued;
  state.counters["walking"] = walking;
}

void BM_PathsFixedStep(benchmark::State& state) {
  auto engine = BuildLevel(true);
  int onPaths = 0, samples = 0;
  for (auto _ : state) {
    engine->StepFixed();
    if (++samples % 50 == 0) {
      state.PauseTiming();
      for (quill::IdeaBehavior* idea : engine->FindObjectsOfType<quill::IdeaBehavior>())
        onPaths += idea->IsOnPath() ? 1 : 0;
      state.ResumeTiming();
    }
  }
  ReportCrowd(state, *engine);
  // The share of ideas on a path, sampled every 50 steps over the timed run.
  state.counters["onPathsShare"] = samples >= 50 ? static_cast<double>(onPaths) / (kIdeas * (samples / 50)) : 0;
}
BENCHMARK(BM_PathsFixedStep)->Unit(benchmark::kMicrosecond)->Iterations(kMeasuredSteps);

void BM_WalkingFixedStep(benchmark::State& state) {
  auto engine = BuildLevel(false);
  for (auto _ : state) engine->StepFixed();
  ReportCrowd(state, *engine);
}
BENCHMARK(BM_WalkingFixedStep)->Unit(benchmark::kMicrosecond)->Iterations(kMeasuredSteps);

}  // namespace

BENCHMARK_MAIN();
