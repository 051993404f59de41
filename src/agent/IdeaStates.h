#pragma once

#include <cstdint>

namespace quill {

// The nine states of an idea's state machine. The values are stored in data and compared across the game, so they
// never change.
enum class IdeaStates : int32_t {
  Walking = 0,
  Climbing = 1,
  LedgeJump = 2,
  Jump = 3,
  ConnectionMovement = 4,
  PipeMovement = 5,
  Dying = 6,
  JumpQueue = 7,
  Finish = 8,
};

// The state's name as the log and the data write it ("Walking"); "?" for a value outside the enumeration.
const char* IdeaStateName(IdeaStates state);

}  // namespace quill
