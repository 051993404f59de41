// The localized-label check over 500 labels, as the game runs it every frame: one TextLocalization beside each
// plain Text of a canvas, each showing the text of its own key from the shipped table.
//
// BM_LabelCheck500 times the check of all 500 labels while nothing changed (the common frame): a read of each
// label and two comparisons. BM_LabelCheck500OneChanging writes a new text into one label before each check (a
// score counting up), which adds one table lookup. BM_Frame500Labels times a whole headless frame of the scene
// with the labels, BM_Frame0Labels the same scene without them; the difference is what the labels cost a frame,
// the engine's dispatch of 500 Update calls included. The time column is per check or per frame.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "GameTypes.h"
#include "runtime/Codec.h"
#include "runtime/Engine.h"
#include "runtime/Registry.h"
#include "runtime/RuntimeModules.h"
#include "runtime/Template.h"
#include "runtime/canvas/Text.h"
#include "services/LocalizationDatabase.h"
#include "services/TextLocalization.h"

namespace {

constexpr int kLabels = 500;

[[noreturn]] void Fail(const std::string& why) {
  std::fprintf(stderr, "bench_localization: %s\n", why.c_str());
  std::exit(1);
}

std::unique_ptr<qr::Engine> BuildLabels(int count) {
  qr::Registry::SetDefaultRegistrar(&quill::RegisterAllTypes);
  auto engine = std::make_unique<qr::Engine>(qr::EngineConfig::Scratch(QUILLORY_BENCH_DATA_DIR));
  qr::InstallRuntimeSystems(*engine);
  quill::LocalizationDatabase::Init(*engine);
  std::vector<std::string> keys;
  for (const auto& [key, text] : quill::LocalizationDatabase::database(*engine)) keys.push_back(key);
  if (keys.empty()) Fail("the shipped table is empty");

  std::string scene = R"({"format":1,"objects":[
    {"id":"camera","name":"Main Camera","position":[0,0,-10],"components":[{"type":"Camera"}]},
    {"id":"canvas","components":[{"type":"Canvas"},{"type":"GraphicRaycaster"}],"children":[)";
  for (int i = 0; i < count; ++i) {
    if (i) scene += ",";
    scene += R"({"components":[{"type":"RectTransform","anchoredPosition":[0,)" + std::to_string(i % 700 - 350) +
             R"(]},{"type":"Text","text":")" + keys[static_cast<size_t>(i) % keys.size()] +
             R"(","raycastTarget":false},{"type":"TextLocalization"}]})";
  }
  scene += "]}]}";
  qr::CompileContext ctx("<500 labels>", engine->registry(), &engine->assets(), &engine->project());
  auto def = qr::CompileDataText(scene, false, "LocalizationBench", ctx);
  if (!ctx.ok()) Fail(ctx.errors().front());
  if (!engine->LoadSceneNow(def)) Fail("the scene did not load");
  engine->Frame();
  return engine;
}

std::vector<quill::TextLocalization*> Labels(qr::Engine& engine) {
  auto labels = engine.FindObjectsOfType<quill::TextLocalization>();
  if (labels.size() != kLabels) Fail("expected 500 labels");
  for (auto* l : labels)
    if (!l->localizedContent) Fail("a label's key has no text: " + l->localizationId);
  return labels;
}

void BM_LabelCheck500(benchmark::State& state) {
  auto engine = BuildLabels(kLabels);
  auto labels = Labels(*engine);
  for (auto _ : state)
    for (auto* l : labels) l->Relocalize();
}
BENCHMARK(BM_LabelCheck500)->Unit(benchmark::kMicrosecond);

void BM_LabelCheck500OneChanging(benchmark::State& state) {
  auto engine = BuildLabels(kLabels);
  auto labels = Labels(*engine);
  qr::Text* counter = labels.front()->textElement.Get();
  int value = 0;
  for (auto _ : state) {
    counter->text = std::to_string(++value);
    for (auto* l : labels) l->Relocalize();
  }
}
BENCHMARK(BM_LabelCheck500OneChanging)->Unit(benchmark::kMicrosecond);

void BM_Frame500Labels(benchmark::State& state) {
  auto engine = BuildLabels(kLabels);
  for (auto _ : state) engine->Frame();
}
BENCHMARK(BM_Frame500Labels)->Unit(benchmark::kMicrosecond);

void BM_Frame0Labels(benchmark::State& state) {
  auto engine = BuildLabels(0);
  for (auto _ : state) engine->Frame();
}
BENCHMARK(BM_Frame0Labels)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
