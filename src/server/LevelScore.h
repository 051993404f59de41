#pragma once

#include <cstdint>
#include <vector>

namespace quill {

class GInstance;

// The score the result screen shows for a finished level: the finish points of every idea, the points for tools
// left over and for whole time fragments left under the time limit, in 32-bit integer arithmetic, with the game
// instance's scoring settings. The server recomputes it from what its own run of a replay left in the game
// instance, so it must stay the result screen's formula.
int32_t LevelScore(const std::vector<int32_t>& ideasFinished, float playTime, const std::vector<int32_t>& toolsOnFinish,
                   int32_t pointsPerUnusedTool, int32_t pointsPerUnusedTime, float unusedTimeFragmentSize,
                   float maxTimeToGetTimePoints);
int32_t LevelScore(const GInstance& game);

}  // namespace quill
