#include "GameTypes.h"

namespace quill {

void RegisterElementsTypes() {}

}  // namespace quill
