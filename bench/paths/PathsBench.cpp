// Ideas on paths, headless, in a running level built from the shipped Idea, tools/Trampoline and stakeholder
// templates. A floor runs from -100 to 100 (top at y 0, ground for tools). Two loops stand on it, 40 units apart,
// each made of
//
// - a chain of 5 placed trampolines, 3 units apart: each throws an idea walking right onto the next one's cell, the
//   last one onto the floor beside the mouth of
// - a pipe whose mouth stands where the last trampoline lands its ideas, and which carries them up and back over the
//   chain, handing them on (nextPipe) to a second pipe that brings them down before the chain's first trampoline and
//   drops them out of its mouth, walking right, into the first trampoline's trigger;
//
// and further right a network of 6 stakeholders 6 units apart (customer, partner, investor with its centre line,
// customer, partner, customer), joined in a row, with the route switched on from the first one's left start
// connection over every line between them to the last one's right start connection, and a wall just past each end
// anchor: an idea rides the whole row, comes down at one end, turns at the wall and boards again. Ideas coming
// down meet those turning back head-on there (both turn, and some end up standing on others), so over a long run
// the ends fill with walkers: the counters show how many still ride.
//
// 90 ideas start spread over each loop, all walking right, and 20 on the network's lines (a ride over the whole
// row takes only some 5 s, so more would mostly queue at its ends), so that at any moment most of them are in the
// air, in a pipe or on a line, and only a few walk the short stretches between. 10 trampolines, 4 pipes and 6
// stakeholders in all.
//
// BM_PathsFixedStep times one fixed step of that level (components' FixedUpdate with the trampolines' triggers, the
// pipes' and the lines' starters, the lines' own steps, the paths' steps, the physics step). BM_WalkingFixedStep
// times the same level with the trampolines, pipes and stakeholders left out, so that the 200 ideas only walk (and
// meet the walls): paths set positions directly, with the ideas' colliders off, and should cost less.
// BM_NetworkFixedStep puts all 200 ideas on the network alone. The counters say what the crowd is doing at the end
// (jumping, in a pipe, queued, riding a line, walking) and the share of ideas on a path, sampled every 50 timed
// steps.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "GameTypes.h"
#include "agent/IdeaBehavior.h"
#include "elements/ConnectionLine.h"
#include "elements/StakeholderBehavior.h"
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

// The network: stakeholders kStakeholders[k] at kNetworkX + 6 k, each listing its neighbours.
constexpr const char* kStakeholders[] = {"StakeholderCustomer", "StakeholderPartner", "StakeholderInvestor",
                                         "StakeholderCustomer", "StakeholderPartner", "StakeholderCustomer"};
constexpr int kNetworkSize = 6;
constexpr float kNetworkX = 50;
constexpr float kNetworkSpacing = 6;

float StakeholderX(int k) { return kNetworkX + kNetworkSpacing * static_cast<float>(k); }
std::string StakeholderId(int k) { return "S" + std::to_string(k); }

std::string NetworkText() {
  auto to = [](int k) {
    return R"({"StakeholderConnectedToRef": {"object": ")" + StakeholderId(k) + R"(", "component": "StakeholderBehavior"}})";
  };
  std::string text;
  for (int k = 0; k < kNetworkSize; ++k) {
    std::string list;
    if (k > 0) list += to(k - 1);
    if (k + 1 < kNetworkSize) list += (list.empty() ? "" : ", ") + to(k + 1);
    char s[512];
    std::snprintf(s, sizeof s,
                  R"(,{"id": "%s", "name": "%s", "instance": "elements/%s", "position": [%g, 0],
                       "set": {"StakeholderBehavior": {"StakeholderConnections": [%s]}}})",
                  StakeholderId(k).c_str(), StakeholderId(k).c_str(), kStakeholders[k], StakeholderX(k), list.c_str());
    text += s;
  }
  return text;
}

// The end anchors of the row: the first stakeholder's left one and the last one's right one (both 1.8 out).
float NetworkLeftEnd() { return StakeholderX(0) - 1.8f; }
float NetworkRightEnd() { return StakeholderX(kNetworkSize - 1) + 1.8f; }

std::string LevelText(bool withPaths, bool loops, bool network) {
  std::string objects = R"({"id": "game", "name": "Game", "components": [{"type": "GInstance"}]},
    {"id": "camera", "name": "Main Camera", "position": [0, 10, -10],
     "components": [{"type": "Camera", "orthographicSize": 60}]},
    {"id": "level", "name": "Level", "components": [{"type": "LevelData", "IdeasToSpawn": 200}]},
    {"name": "Floor", "layer": "Ground", "position": [0, -0.5],
     "components": [{"type": "BoxCollider2D", "size": [202, 1]}, {"type": "GroundBehaviour"}]})";
  // Walls just past the network's end anchors, so that an idea coming down at an end turns at once and boards
  // again before the next one comes down (the two would meet head-on and turn back).
  if (network) objects += Wall("NetLeft", NetworkLeftEnd() - 1) + Wall("NetRight", NetworkRightEnd() + 1);
  if (network && withPaths) objects += NetworkText();
  for (int l = 0; l < kLoops && loops; ++l) {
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

// Every line of the route: the first stakeholder's left start connection, the lines between neighbours, the last
// one's right start connection.
std::vector<quill::ConnectionLine*> Route(qr::Engine& engine) {
  std::vector<quill::ConnectionLine*> route;
  auto stakeholder = [&](int k) { return engine.Find(StakeholderId(k))->GetComponent<quill::StakeholderBehavior>(); };
  route.push_back(stakeholder(0)->LeftStartConnector->GetComponent<quill::ConnectionLine>());
  for (int k = 0; k + 1 < kNetworkSize; ++k)
    if (qr::GameObject* line = engine.Find("ConnectionLine " + StakeholderId(k) + "-" + StakeholderId(k + 1)))
      route.push_back(line->GetComponent<quill::ConnectionLine>());
  route.push_back(stakeholder(kNetworkSize - 1)->RightStartConnector->GetComponent<quill::ConnectionLine>());
  return route;
}

// kIdeas ideas: loopIdeas over each trampoline loop, the rest on the network.
std::unique_ptr<qr::Engine> BuildLevel(bool withPaths, int loopIdeas, bool network) {
  qr::Registry::SetDefaultRegistrar(&quill::RegisterAllTypes);
  auto engine = std::make_unique<qr::Engine>(qr::EngineConfig::Scratch(QUILLORY_BENCH_DATA_DIR));
  qr::InstallRuntimeSystems(*engine);
  qr::CompileContext ctx("<paths level>", engine->registry(), &engine->assets(), &engine->project());
  const bool loops = loopIdeas > 0;
  auto def = qr::CompileDataText(LevelText(withPaths, loops, network), false, "PathsBench", ctx);
  if (!ctx.ok()) Fail(ctx.errors().front());
  if (!engine->LoadSceneNow(def)) Fail("the level did not load");
  engine->Frame();
  quill::LevelData* level = quill::GInstance::LD(*engine);
  if (!level) Fail("no level controller registered");

  std::vector<quill::ConnectionLine*> route;
  if (withPaths && network) {
    route = Route(*engine);
    if (route.size() != static_cast<size_t>(kNetworkSize + 1)) Fail("the network's lines were not made");
    for (quill::ConnectionLine* line : route) {
      if (!line->CanBeActivated(false)) Fail("a route line may not be switched on: " + line->gameObject()->name());
      line->Activate();
    }
  }
  if (withPaths && loops) {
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
  // The centre line of the investor is part of the route too.
  std::vector<quill::ConnectionLine*> lines = route;
  for (int k = 0; k < kNetworkSize && !route.empty(); ++k)
    if (auto* s = engine->Find(StakeholderId(k))->GetComponent<quill::StakeholderBehavior>(); s->CenterLineConnector)
      lines.push_back(s->CenterLineConnector->GetComponent<quill::ConnectionLine>());
  std::vector<std::pair<quill::IdeaBehavior*, quill::ConnectionLine*>> riders;
  for (int i = 0; i < kIdeas; ++i) {
    const bool onLoop = i < loopIdeas * kLoops;
    float x = onLoop ? LoopX(i % kLoops) - 3.5f + (3.0f * kChain + 4) * rng.Next()
                     : NetworkLeftEnd() - 0.5f + (NetworkRightEnd() - NetworkLeftEnd() + 1) * rng.Next();
    qr::GameObject* go = engine->Instantiate(idea, qr::Vector3{x, 0.32f, 0}, qr::Quaternion::Identity());
    auto* behavior = go ? go->GetComponent<quill::IdeaBehavior>() : nullptr;
    if (!behavior) Fail("the Idea template did not instantiate");
    behavior->movementDirection = onLoop || rng.Next() < 0.5f ? 1 : -1;
    if (!onLoop && !lines.empty())
      riders.emplace_back(behavior, lines[static_cast<size_t>(rng.Next() * static_cast<float>(lines.size())) % lines.size()]);
    level->Ideas[static_cast<size_t>(i)] = go;
    level->IdeasSpawned += 1;
    level->IdeasActive += 1;
    behavior->OnSpawned(i);
  }
  engine->Frame();  // the ideas start
  // The network's ideas start on its lines, at any point of them, riding the way they face.
  for (auto [rider, line] : riders) {
    const bool right = rider->movementDirection > 0;
    const qr::Vector3 a = line->StartPosition, b = line->EndPosition;
    const qr::Vector3 from = (a.x < b.x) == right ? a : b, to = (a.x < b.x) == right ? b : a;
    rider->StartConnectionMovement(from, to, line->MovementBezierPoint(), line->gameObject(),
                                   line->transform()->localScale().x, rng.Next());
  }
  level->SetGamePaused(false);
  for (int i = 0; i < kWarmUpSteps; ++i) engine->Frame();
  return engine;
}

void ReportCrowd(benchmark::State& state, qr::Engine& engine) {
  int alive = 0, jumping = 0, inPipes = 0, queued = 0, riding = 0, walking = 0, dead = 0;
  for (quill::IdeaBehavior* idea : engine.FindObjectsOfType<quill::IdeaBehavior>()) {
    ++alive;
    if (idea->isDead()) ++dead;
    switch (idea->state()) {
      case quill::IdeaStates::Jump: ++jumping; break;
      case quill::IdeaStates::PipeMovement: ++inPipes; break;
      case quill::IdeaStates::JumpQueue: ++queued; break;
      case quill::IdeaStates::ConnectionMovement: ++riding; break;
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
  state.counters["riding"] = riding;
  state.counters["walking"] = walking;
}

// Steps the level for the timed run, counting the ideas on a path every 50 steps.
void TimeSteps(benchmark::State& state, qr::Engine& engine) {
  int onPaths = 0, samples = 0;
  for (auto _ : state) {
    engine.StepFixed();
    if (++samples % 50 == 0) {
      state.PauseTiming();
      for (quill::IdeaBehavior* idea : engine.FindObjectsOfType<quill::IdeaBehavior>())
        onPaths += idea->IsOnPath() ? 1 : 0;
      state.ResumeTiming();
    }
  }
  ReportCrowd(state, engine);
  // The share of ideas on a path, sampled every 50 steps over the timed run.
  state.counters["onPathsShare"] = samples >= 50 ? static_cast<double>(onPaths) / (kIdeas * (samples / 50)) : 0;
}

void BM_PathsFixedStep(benchmark::State& state) {
  auto engine = BuildLevel(true, 90, true);
  TimeSteps(state, *engine);
}
BENCHMARK(BM_PathsFixedStep)->Unit(benchmark::kMicrosecond)->Iterations(kMeasuredSteps);

void BM_WalkingFixedStep(benchmark::State& state) {
  auto engine = BuildLevel(false, 90, true);
  TimeSteps(state, *engine);
}
BENCHMARK(BM_WalkingFixedStep)->Unit(benchmark::kMicrosecond)->Iterations(kMeasuredSteps);

void BM_NetworkFixedStep(benchmark::State& state) {
  auto engine = BuildLevel(true, 0, true);
  TimeSteps(state, *engine);
}
BENCHMARK(BM_NetworkFixedStep)->Unit(benchmark::kMicrosecond)->Iterations(kMeasuredSteps);

}  // namespace

BENCHMARK_MAIN();
