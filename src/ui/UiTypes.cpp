#include "GameTypes.h"

namespace quill {

void RegisterUiTypes() {}

}  // namespace quill
