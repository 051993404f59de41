// A crowd released the way a level releases it: the shipped Idea template, a spawner that drops one idea every
// 0.1 s at one spot with ignoreCollisionsBetweenSpawned set, onto a closed floor 200 units wide (bench_ideas' floor)
// between two walls far taller than any pile, headless, in a running level (game instance, unpaused level
// controller, a camera that sees everything so no idea leaves the picture). Each run has three phases, each timed frame by frame (one headless
// frame at time scale 1: one fixed step, the components, the physics step, trigger calls and the per-frame work):
//
//   release  - from the first release to the last: the median, the 99th percentile and the worst frame (and which
//              frame that was) after the first, which also compiles the idea template and is given apart
//   walk     - 5 s after the last release, 250 frames of the whole crowd walking: the median frame
//   end      - loading an empty scene in place of the level, which destroys every idea: its wall time
//
// The counters give the cost per idea and per overlapping pair of ideas (their main colliders' boxes overlap: the
// pairs the group filter has to turn away, since ideas released this way pass through each other), so the growth
// with the crowd's size is visible:
//   walk_us_per_idea = walk frame / ideas,  walk_ns_per_pair = walk frame / overlapping pairs (at the end of walk)
//   contacts = Box2D's contacts at the end of walk (blockers and sensors still meet other ideas)
// BENCH_CROWD_VERBOSE=1 prints a line every 50 release frames and Box2D's contacts by kind at the end.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <box2d/box2d.h>

#include "GameTypes.h"
#include "agent/IdeaBehavior.h"
#include "flow/GInstance.h"
#include "flow/LevelData.h"
#include "runtime/Codec.h"
#include "runtime/Engine.h"
#include "runtime/Registry.h"
#include "runtime/RuntimeModules.h"
#include "runtime/physics/Collider2D.h"
#include "runtime/physics/PhysicsWorld.h"

namespace {

constexpr float kHalfFloor = 100;
constexpr int kSettleFrames = 250;   // 5 s after the last release
constexpr int kWalkFrames = 250;

std::string LevelText(int ideas) {
  char text[4096];
  std::snprintf(text, sizeof text, R"({
  "format": 1,
  "objects": [
    {"id": "game", "name": "Game", "components": [{"type": "GInstance"}]},
    {"id": "camera", "name": "Main Camera", "position": [0, 50, -10],
     "components": [{"type": "Camera", "orthographicSize": 60}]},
    {"id": "level", "name": "Level",
     "components": [{"type": "LevelData", "IdeasToSpawn": %d, "spawner": {"object": "avatar", "component": "SpawnBehavior"}}]},
    {"id": "avatar", "name": "Avatar", "position": [-80, 2],
     "components": [
       {"type": "Spawner", "prefabToSpawn": {"template": "Idea"}, "wayToSpawn": "SpawnAtPoint",
        "spawnAt": {"object": "spawnPoint"}},
       {"type": "SpawnBehavior", "spawnWaitTime": 0.1, "ignoreCollisionsBetweenSpawned": true}
     ],
     "children": [{"id": "spawnPoint", "name": "SpawnPoint", "position": [0, -0.6]}]},
    {"name": "Floor", "layer": "Ground", "position": [0, -0.5],
     "components": [{"type": "BoxCollider2D", "size": [%g, 1]}]},
    {"name": "WallLeft", "layer": "Obstacles", "position": [%g, 25],
     "components": [{"type": "BoxCollider2D", "size": [1, 50]}]},
    {"name": "WallRight", "layer": "Obstacles", "position": [%g, 25],
     "components": [{"type": "BoxCollider2D", "size": [1, 50]}]}
  ]})",
                ideas, 2 * kHalfFloor + 2, -kHalfFloor - 0.5, kHalfFloor + 0.5);
  return text;
}

[[noreturn]] void Fail(const std::string& why) {
  std::fprintf(stderr, "bench_crowd: %s\n", why.c_str());
  std::exit(1);
}

std::shared_ptr<const qr::TemplateDef> Compile(qr::Engine& engine, const std::string& text, const char* name) {
  qr::CompileContext ctx(name, engine.registry(), &engine.assets(), &engine.project());
  auto def = qr::CompileDataText(text, false, name, ctx);
  if (!ctx.ok()) Fail(ctx.errors().front());
  return def;
}

double Ms(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double TimedFrame(qr::Engine& engine) {
  const auto start = std::chrono::steady_clock::now();
  engine.Frame();
  return Ms(std::chrono::steady_clock::now() - start);
}

double Quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  const size_t k = std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())));
  std::nth_element(v.begin(), v.begin() + static_cast<long>(k), v.end());
  return v[k];
}
double Median(std::vector<double> v) { return Quantile(std::move(v), 0.5); }

// Pairs of ideas whose main colliders' boxes overlap, by a sweep along x.
long long OverlappingPairs(const std::vector<quill::IdeaBehavior*>& ideas) {
  std::vector<qr::Bounds> boxes;
  for (quill::IdeaBehavior* idea : ideas)
    if (qr::Collider2D* c = idea->GetComponent<qr::Collider2D>(); c && c->isInWorld()) boxes.push_back(c->bounds());
  std::sort(boxes.begin(), boxes.end(),
            [](const qr::Bounds& a, const qr::Bounds& b) { return a.Min().x < b.Min().x; });
  long long pairs = 0;
  for (size_t i = 0; i < boxes.size(); ++i)
    for (size_t k = i + 1; k < boxes.size() && boxes[k].Min().x <= boxes[i].Max().x; ++k)
      if (boxes[k].Min().y <= boxes[i].Max().y && boxes[k].Max().y >= boxes[i].Min().y) ++pairs;
  return pairs;
}

// A level with n ideas released and 5 s of walking after the last release.
struct Crowd {
  std::unique_ptr<qr::Engine> engine;
  quill::LevelData* level = nullptr;
  std::vector<double> release;  // each release frame's milliseconds
};

Crowd Release(int n, bool verbose) {
  Crowd crowd;
  qr::Registry::SetDefaultRegistrar(&quill::RegisterAllTypes);
  crowd.engine = std::make_unique<qr::Engine>(qr::EngineConfig::Scratch(QUILLORY_BENCH_DATA_DIR));
  qr::Engine& engine = *crowd.engine;
  qr::InstallRuntimeSystems(engine);
  if (!engine.LoadSceneNow(Compile(engine, LevelText(n), "<crowd level>"))) Fail("the level did not load");
  engine.Frame();
  quill::LevelData* level = crowd.level = quill::GInstance::LD(engine);
  if (!level) Fail("no level controller registered");
  level->SetGamePaused(false);
  std::vector<double>& release = crowd.release;
  const int releaseFrames = n * 5 + 10;  // one release every five fixed steps
  while (level->IdeasSpawned < n && static_cast<int>(release.size()) < releaseFrames) {
    release.push_back(TimedFrame(engine));
    if (verbose && release.size() % 50 == 0)
      std::fprintf(stderr, "frame %zu: %d released, %.2f ms, %d contacts\n", release.size(), level->IdeasSpawned,
                   release.back(), engine.GetSystem<qr::PhysicsWorld>()->box2d()->GetContactCount());
  }
  if (level->IdeasSpawned < n)
    Fail("only " + std::to_string(level->IdeasSpawned) + " of " + std::to_string(n) + " ideas were released");
  for (int i = 0; i < kSettleFrames; ++i) engine.Frame();
  return crowd;
}

void BM_Crowd(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const bool verbose = std::getenv("BENCH_CROWD_VERBOSE") != nullptr;  // a line every 50 release frames
  for (auto _ : state) {
    Crowd crowd = Release(n, verbose);
    auto& engine = crowd.engine;
    const std::vector<double>& release = crowd.release;
    std::vector<double> walk;
    for (int i = 0; i < kWalkFrames; ++i) walk.push_back(TimedFrame(*engine));

    const auto ideas = engine->FindObjectsOfType<quill::IdeaBehavior>();
    int walking = 0, stacked = 0;
    for (quill::IdeaBehavior* idea : ideas) {
      if (idea->state() == quill::IdeaStates::Walking) ++walking;
      if (idea->transform()->position().y > 0.6f) ++stacked;
    }
    const long long pairs = OverlappingPairs(ideas);
    const int contacts = engine->GetSystem<qr::PhysicsWorld>()->box2d()->GetContactCount();
    if (verbose) {
      std::map<std::string, int> kinds;
      for (b2Contact* c = engine->GetSystem<qr::PhysicsWorld>()->box2d()->GetContactList(); c; c = c->GetNext()) {
        auto name = [](b2Fixture* f) {
          auto* col = reinterpret_cast<qr::Collider2D*>(f->GetUserData().pointer);
          if (!col) return std::string("?");
          std::string n = col->gameObject()->name();
          return n.rfind("Idea (", 0) == 0 ? std::string("Idea") : n;
        };
        std::string a = name(c->GetFixtureA()), b = name(c->GetFixtureB());
        if (b < a) std::swap(a, b);
        kinds[a + "-" + b + (c->IsTouching() ? " touching" : "")]++;
      }
      for (auto& [k, v] : kinds) std::fprintf(stderr, "  %6d %s\n", v, k.c_str());
    }

    auto empty = Compile(*engine, R"({"format": 1, "objects": []})", "<empty scene>");
    const auto start = std::chrono::steady_clock::now();
    engine->LoadSceneNow(empty);
    const double endMs = Ms(std::chrono::steady_clock::now() - start);
    state.SetIterationTime(endMs / 1000);

    const double walkMs = Median(walk);
    state.counters["release_median_ms"] = Median(release);
    // The first release also compiles the idea template, once per run: it is given apart.
    const std::vector<double> later(release.begin() + 1, release.end());
    const auto worst = std::max_element(later.begin(), later.end());
    state.counters["first_release_ms"] = release.front();
    state.counters["release_p99_ms"] = Quantile(later, 0.99);
    state.counters["release_worst_ms"] = *worst;
    state.counters["release_worst_frame"] = static_cast<double>(worst - later.begin() + 1);
    state.counters["walk_ms"] = walkMs;
    state.counters["end_ms"] = endMs;
    state.counters["ideas"] = static_cast<double>(ideas.size());
    state.counters["walking"] = walking;
    state.counters["stacked"] = stacked;
    state.counters["pairs"] = static_cast<double>(pairs);
    state.counters["contacts"] = contacts;
    state.counters["walk_us_per_idea"] = ideas.empty() ? 0 : walkMs * 1000 / static_cast<double>(ideas.size());
    state.counters["walk_ns_per_pair"] = pairs ? walkMs * 1e6 / static_cast<double>(pairs) : 0;
  }
}
BENCHMARK(BM_Crowd)->Arg(200)->Arg(1000)->Arg(2000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Each idea's probes, as its template sets them up, asked of a crowd that does not move in between.
double HeldQueryMicroseconds(qr::Engine& engine) {
  auto* world = engine.GetSystem<qr::PhysicsWorld>();
  const qr::ProjectSettings& project = engine.project();
  auto mask = [&](std::initializer_list<const char*> layers) {
    qr::LayerMask m;
    for (const char* layer : layers) m.value |= 1u << project.LayerIndex(layer);
    return m;
  };
  const qr::LayerMask ground = mask({"Ground", "Ideas", "IdeaBlockers"});
  const qr::LayerMask obstacles = mask({"Ground", "Obstacles", "IdeaBlockers"});
  const qr::LayerMask ideasOnly = mask({"Ideas"});
  const auto ideas = engine.FindObjectsOfType<quill::IdeaBehavior>();
  std::vector<qr::Collider2D*> out;
  double best = 1e9;
  for (int round = 0; round < 200; ++round) {
    const auto start = std::chrono::steady_clock::now();
    for (quill::IdeaBehavior* idea : ideas) {
      const qr::Vector3 p = idea->transform()->position();
      world->OverlapBox({p.x, p.y - 0.3f}, {0.44f, 0.1f}, 0, ground, out);     // ground
      world->OverlapCircle({p.x, p.y + 0.42f}, 0.1f, ground, out);             // ceiling
      world->OverlapBox({p.x + 0.28f, p.y}, {0.1f, 0.5f}, 0, obstacles, out);  // ahead
      world->OverlapCircle({p.x, p.y - 0.32f}, 0.1f, ideasOnly, out);          // another idea below
    }
    best = std::min(best, Ms(std::chrono::steady_clock::now() - start));
  }
  return ideas.empty() ? 0 : best * 1000 / (4.0 * static_cast<double>(ideas.size()));
}

// The game's own queries in the walking crowd, answered frame by frame in turn by the sorted index and by Box2D's tree
// with the same exact test (the answers are equal, so the crowd walks the same either way). The time column is the
// index's per step; the counters give both per query and per step. A busy machine moves a step's time by a fifth;
// `held_us_per_query` is steadier for comparing builds: the crowd held still, each idea's four probes (the shapes and
// masks of its template) asked round after round, the best round's time per query.
void BM_CrowdQueries(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    Crowd crowd = Release(n, false);
    auto* world = crowd.engine->GetSystem<qr::PhysicsWorld>();
    qr::PhysicsWorld::QueryCost index, tree;
    for (int i = 0; i < 2 * kWalkFrames; ++i) {
      world->queryThroughTree = i % 2 == 1;
      world->queryCost = world->queryThroughTree ? &tree : &index;
      crowd.engine->Frame();
    }
    world->queryCost = nullptr;
    world->queryThroughTree = false;
    const double held = HeldQueryMicroseconds(*crowd.engine);
    state.SetIterationTime(index.seconds / kWalkFrames);
    state.counters["index_ms_per_step"] = 1000 * index.seconds / kWalkFrames;
    state.counters["tree_ms_per_step"] = 1000 * tree.seconds / kWalkFrames;
    state.counters["index_us_per_query"] = index.queries ? 1e6 * index.seconds / static_cast<double>(index.queries) : 0;
    state.counters["tree_us_per_query"] = tree.queries ? 1e6 * tree.seconds / static_cast<double>(tree.queries) : 0;
    state.counters["queries_per_step"] = static_cast<double>(index.queries) / kWalkFrames;
    state.counters["held_us_per_query"] = held;
  }
}
BENCHMARK(BM_CrowdQueries)->Arg(1000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
