#include "runtime/RuntimeModules.h"

namespace qr {

void RegisterAudioModule() {}
void InstallAudioModule(Engine&) {}

}  // namespace qr
