// Engine core costs: fixed-step dispatch against a plain virtual loop, template instantiation, scene loading.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "GameTypes.h"
#include "runtime/Codec.h"
#include "runtime/Engine.h"
#include "runtime/Registry.h"
#include "runtime/Template.h"

namespace {

// A component with a little state to touch, like most game components' fixed steps.
class Ticker : public qr::Component {
 public:
  int count = 0;
  float speed = 1;
  qr::Ref<qr::GameObject> buddy;
  void FixedUpdate() override {
    count += 1;
    benchmark::DoNotOptimize(count);
  }
};

void RegisterBenchTypes(qr::Registry& r) {
  quill::RegisterAllTypes(r);
  r.Component<Ticker>("BenchTicker")
      .Field("count", &Ticker::count)
      .Field("speed", &Ticker::speed)
      .Field("buddy", &Ticker::buddy);
}

std::unique_ptr<qr::Engine> MakeEngine() {
  auto config = qr::EngineConfig::Scratch(QUILLORY_BENCH_DATA_DIR);
  config.registerTypes = &RegisterBenchTypes;
  return std::make_unique<qr::Engine>(config);
}

std::shared_ptr<qr::TemplateDef> Compile(qr::Engine& engine, const std::string& text, bool isTemplate) {
  qr::CompileContext ctx("<bench>", engine.registry(), &engine.assets(), &engine.project());
  auto def = qr::CompileDataText(text, isTemplate, "Bench", ctx);
  if (!ctx.ok()) {
    for (auto& e : ctx.errors()) fprintf(stderr, "%s\n", e.c_str());
    std::abort();
  }
  return def;
}

constexpr int kComponents = 10000;

void BM_EngineFixedStep(benchmark::State& state) {
  auto engine = MakeEngine();
  for (int i = 0; i < kComponents / 10; ++i) {
    qr::GameObject* go = engine->CreateObject("o" + std::to_string(i));
    for (int k = 0; k < 10; ++k) go->AddComponent<Ticker>();
  }
  engine->Frame();  // runs the starts
  for (auto _ : state) engine->StepFixed();
  state.SetItemsProcessed(state.iterations() * kComponents);
}
BENCHMARK(BM_EngineFixedStep)->Unit(benchmark::kMicrosecond);

// The same components, called through a plain vector of base pointers: the floor any dispatch can reach.
void BM_VirtualLoopBaseline(benchmark::State& state) {
  auto engine = MakeEngine();
  for (int i = 0; i < kComponents / 10; ++i) {
    qr::GameObject* go = engine->CreateObject("o" + std::to_string(i));
    for (int k = 0; k < 10; ++k) go->AddComponent<Ticker>();
  }
  std::vector<qr::Component*> items;
  for (Ticker* t : engine->FindObjectsOfType<Ticker>()) items.push_back(t);
  for (auto _ : state)
    for (qr::Component* c : items) c->FixedUpdate();
  state.SetItemsProcessed(state.iterations() * kComponents);
}
BENCHMARK(BM_VirtualLoopBaseline)->Unit(benchmark::kMicrosecond);

// A root with 19 children in two levels, each with a component, several referring to each other.
std::string TwentyObjectTemplate() {
  std::string children;
  for (int i = 1; i < 20; ++i) {
    std::string buddy = i > 1 ? R"(,"buddy":{"object":"n)" + std::to_string(i - 1) + R"("})" : "";
    children += (i > 1 ? "," : "");
    children += R"({"id":"n)" + std::to_string(i) + R"(","name":"part)" + std::to_string(i) +
                R"(","position":[)" + std::to_string(i) + R"(,0,0],"components":[{"type":"BenchTicker","speed":2)" +
                buddy + "}]}";
  }
  return R"({"format":1,"root":{"id":"root","name":"Thing","components":[{"type":"BenchTicker","buddy":{"object":"n19"}}],"children":[)" +
         children + "]}}";
}

void BM_InstantiateTemplate20(benchmark::State& state) {
  auto engine = MakeEngine();
  auto def = Compile(*engine, TwentyObjectTemplate(), true);
  qr::Vector3 at{1, 2, 0};
  qr::Quaternion rot;
  std::vector<qr::GameObject*> made;
  for (auto _ : state) {
    made.push_back(engine->Instantiate(def, &at, &rot, nullptr));
    if (made.size() == 256) {
      state.PauseTiming();
      for (auto* go : made) engine->Destroy(go);
      made.clear();
      engine->Frame();
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_InstantiateTemplate20)->Unit(benchmark::kMicrosecond);

std::string SceneText(int objects) {
  std::string s = R"({"format":1,"objects":[)";
  for (int i = 0; i < objects; ++i) {
    if (i) s += ",";
    s += R"({"id":"o)" + std::to_string(i) + R"(","name":"obj)" + std::to_string(i) + R"(","position":[)" +
         std::to_string(i % 50) + "," + std::to_string(i / 50) +
         R"(,0],"components":[{"type":"BenchTicker","speed":1.5,"buddy":{"object":"o)" +
         std::to_string((i + 1) % objects) + R"("}}]})";
  }
  return s + "]}";
}

// Parsing and compiling the file: done once per scene per run (the asset database caches it).
void BM_CompileScene2000(benchmark::State& state) {
  auto engine = MakeEngine();
  std::string text = SceneText(2000);
  for (auto _ : state) benchmark::DoNotOptimize(Compile(*engine, text, false));
}
BENCHMARK(BM_CompileScene2000)->Unit(benchmark::kMillisecond);

// Making the scene's objects from the compiled definition, replacing the previous copy.
void BM_LoadScene2000(benchmark::State& state) {
  auto engine = MakeEngine();
  auto def = Compile(*engine, SceneText(2000), false);
  for (auto _ : state) {
    engine->LoadSceneNow(def);
    benchmark::DoNotOptimize(engine->ObjectCount());
  }
}
BENCHMARK(BM_LoadScene2000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
