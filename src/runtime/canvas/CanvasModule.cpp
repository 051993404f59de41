#include "runtime/RuntimeModules.h"

namespace qr {

void RegisterCanvasModule() {}
void InstallCanvasModule(Engine&) {}

}  // namespace qr
