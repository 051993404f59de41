// Feeds arbitrary bytes to the scene loader as a scene file. Whatever the bytes, loading must either succeed or
// report errors: no crash, no sanitizer finding, no half-built scene. A scene that loads is stepped a few frames so
// the objects it made also get their first calls.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "GameTypes.h"
#include "runtime/Engine.h"
#include "runtime/Log.h"
#include "runtime/Registry.h"
#include "runtime/RuntimeModules.h"
#include "runtime/Template.h"

namespace {

qr::Engine& FuzzEngine() {
  static std::unique_ptr<qr::Engine> engine = [] {
    qr::Registry::SetDefaultRegistrar(&quill::RegisterAllTypes);
    qr::Log::SetConsole(false);
    auto e = std::make_unique<qr::Engine>(qr::EngineConfig::Scratch(QUILLORY_FUZZ_DATA_DIR));
    qr::InstallRuntimeSystems(*e);
    return e;
  }();
  return *engine;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qr::Engine& engine = FuzzEngine();
  std::string_view text(reinterpret_cast<const char*>(data), size);
  qr::CompileContext ctx("<fuzz>", engine.registry(), &engine.assets(), &engine.project());
  auto def = qr::CompileDataText(text, false, "Fuzz", ctx);
  if (!def || !ctx.ok()) return 0;
  if (engine.LoadSceneNow(def))
    for (int i = 0; i < 3; ++i) engine.Frame();
  return 0;
}
