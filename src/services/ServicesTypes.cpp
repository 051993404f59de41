#include "GameTypes.h"

namespace quill {

void RegisterServicesTypes() {}

}  // namespace quill
