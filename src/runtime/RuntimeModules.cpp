/*
 * Calls the runtime modules' register functions on a registry and their install functions on an
 * engine, each in a fixed order; the project settings' records are registered first and have no
 * install call.
 */
#include "runtime/RuntimeModules.h"

#include "runtime/Engine.h"
#include "runtime/ProjectSettings.h"

namespace qr {

void RegisterRuntimeTypes(Registry& registry) {
  ProjectSettings::RegisterRecords(registry);
  RegisterPhysicsModule(registry);
  RegisterRenderModule(registry);
  RegisterCanvasModule(registry);
  RegisterAnimationModule(registry);
  RegisterAudioModule(registry);
}

void InstallRuntimeSystems(Engine& engine) {
  InstallPhysicsModule(engine);
  InstallAnimationModule(engine);
  InstallAudioModule(engine);
  InstallRenderModule(engine);
  InstallCanvasModule(engine);
}

}  // namespace qr
