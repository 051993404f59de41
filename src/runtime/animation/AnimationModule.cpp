#include "runtime/RuntimeModules.h"

namespace qr {

void RegisterAnimationModule() {}
void InstallAnimationModule(Engine&) {}

}  // namespace qr
