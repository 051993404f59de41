#pragma once

#include <cstdint>

namespace quill {

// What a click in remove mode does to a removable object: destroy it, or switch its activatable element off (a
// connection line switched on by the player goes back to its shadow look and can be switched on again).
enum class ERemovableBehavior : int32_t { E_REMOVE = 0, E_DISABLE = 1 };

}  // namespace quill
