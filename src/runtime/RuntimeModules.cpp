#include "runtime/RuntimeModules.h"

#include "runtime/Assets.h"
#include "runtime/Codec.h"
#include "runtime/Engine.h"

namespace qr {

void RegisterRuntimeTypes() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterPhysicsModule();
  RegisterRenderModule();
  RegisterCanvasModule();
  RegisterAnimationModule();
  RegisterAudioModule();
}

void InstallRuntimeSystems(Engine& engine) {
  InstallPhysicsModule(engine);
  InstallAnimationModule(engine);
  InstallAudioModule(engine);
  InstallRenderModule(engine);
  InstallCanvasModule(engine);
}

}  // namespace qr
