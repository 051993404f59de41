#include "runtime/RuntimeModules.h"

namespace qr {

void RegisterPhysicsModule() {}
void InstallPhysicsModule(Engine&) {}

}  // namespace qr
