#include "GameTypes.h"

#include "flow/GInstance.h"

namespace quill {

void RegisterAllTypes(qr::Registry& r) {
  // The runtime's types are already there: game components name them as bases and interfaces.
  RegisterServicesTypes(r);
  RegisterFlowTypes(r);
  RegisterAgentTypes(r);
  RegisterElementsTypes(r);
  RegisterPlacementTypes(r);
  RegisterUiTypes(r);
  RegisterResultsTypes(r);
  RegisterMenusTypes(r);
  RegisterAidsTypes(r);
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
