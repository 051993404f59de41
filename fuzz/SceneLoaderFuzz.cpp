// Feeds arbitrary bytes to the scene loader as a scene file, or as a template when they name a "root" (what a
// template has instead of a scene's "objects"). Whatever the bytes, loading must either succeed or report errors: no
// crash, no sanitizer finding, no half-built scene. What loads is stepped a few frames so the objects it made also
// get their first calls.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "runtime/Registry.h"
#include "runtime/Template.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qr::Engine& engine = fuzz_support::Engine();
  const std::string_view text = fuzz_support::Text(data, size);
  const bool isTemplate = text.find("\"root\"") != std::string_view::npos;
  qr::CompileContext ctx("<fuzz>", engine.registry(), &engine.assets(), &engine.project());
  auto def = qr::CompileDataText(text, isTemplate, "Fuzz", ctx);
  if (!def || !ctx.ok()) return 0;
  if (isTemplate) {
    if (engine.Instantiate(def, nullptr, nullptr, nullptr))
      for (int i = 0; i < 3; ++i) engine.Frame();
    return 0;
  }
  if (engine.LoadSceneNow(def))
    for (int i = 0; i < 3; ++i) engine.Frame();
  return 0;
}
