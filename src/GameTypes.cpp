#include "GameTypes.h"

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
}

}  // namespace quill

namespace quill {

// The game instance is not built yet; until then there are no levels to list.
std::vector<std::string> LevelNames(qr::Engine&) { return {}; }

}  // namespace quill
