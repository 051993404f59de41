#include "GameTypes.h"

#include "flow/GInstance.h"
#include "runtime/RuntimeModules.h"

namespace quill {

void RegisterAllTypes() {
  static bool done = false;
  if (done) return;
  done = true;
  qr::RegisterRuntimeTypes();
  // Runtime first: game components name runtime types as bases and interfaces.
  RegisterServicesTypes();
  RegisterFlowTypes();
  RegisterAgentTypes();
  RegisterElementsTypes();
  RegisterUiTypes();
  RegisterResultsTypes();
  RegisterAidsTypes();
}

}  // namespace quill

namespace quill {

std::vector<std::string> LevelNames(qr::Engine& engine) {
  std::vector<std::string> names;
  if (GInstance* game = GInstance::Get(engine))
    for (const SceneDatas& level : game->Scenes) names.push_back(level.SceneName);
  return names;
}

}  // namespace quill
