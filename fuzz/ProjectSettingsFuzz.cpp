// Feeds arbitrary bytes to the project settings reader, then asks the settings what the engine asks of them.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "runtime/ProjectSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qr::Engine& engine = fuzz_support::Engine();
  qr::ProjectSettings settings;
  std::vector<std::string> errors;
  settings.LoadText(std::string(fuzz_support::Text(data, size)), "project.json", engine.registry(), errors);
  for (int a = 0; a < 32; ++a) {
    if (settings.LayerIndex(settings.layers[a]) < -1) __builtin_trap();
    for (int b = 0; b < 32; ++b)
      if (settings.LayersCollide(a, b) != settings.LayersCollide(b, a)) __builtin_trap();  // the matrix is symmetric
  }
  for (const std::string& layer : settings.sortingLayers) settings.SortingLayerIndex(layer);
  return 0;
}
