#include "GameTypes.h"

namespace quill {

void RegisterAgentTypes() {}

}  // namespace quill
