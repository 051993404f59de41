#pragma once

#include <cstdint>

namespace quill {

class GInstance;

// The result screen's score of the level that just ended, from the totals it left in the game instance and the
// instance's scoring settings (the result screen's own formula, so the server counts exactly what the player saw).
int32_t LevelScore(const GInstance& game);

}  // namespace quill
