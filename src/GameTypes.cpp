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
