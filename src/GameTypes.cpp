#include "GameTypes.h"

#include "runtime/RuntimeModules.h"

namespace quill {

void RegisterAllTypes() {
  static bool done = false;
  if (done) return;
  done = true;
  qr::RegisterRuntimeTypes();
}

}  // namespace quill
