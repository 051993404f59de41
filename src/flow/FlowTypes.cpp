#include "GameTypes.h"

namespace quill {

void RegisterFlowTypes() {}

}  // namespace quill
