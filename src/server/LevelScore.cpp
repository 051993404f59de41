#include "server/LevelScore.h"

#include "flow/GInstance.h"

namespace quill {

int32_t LevelScore(const std::vector<int32_t>& ideasFinished, float playTime, const std::vector<int32_t>& toolsOnFinish,
                   int32_t pointsPerUnusedTool, int32_t pointsPerUnusedTime, float unusedTimeFragmentSize,
                   float maxTimeToGetTimePoints) {
  // Unsigned sums wrap where a signed overflow would be undefined; the game's own counters never come near.
  uint32_t sum = 0;
  for (int32_t points : ideasFinished) sum += static_cast<uint32_t>(points);
  for (int32_t left : toolsOnFinish) sum += static_cast<uint32_t>(left) * static_cast<uint32_t>(pointsPerUnusedTool);
  float spare = maxTimeToGetTimePoints - playTime;
  if (!(spare > 0)) spare = 0;
  if (unusedTimeFragmentSize > 0) {
    const float fragments = spare / unusedTimeFragmentSize;
    const int32_t n = fragments < 2147483647.0f ? static_cast<int32_t>(fragments) : 2147483647;
    sum += static_cast<uint32_t>(n) * static_cast<uint32_t>(pointsPerUnusedTime);
  }
  return static_cast<int32_t>(sum);
}

int32_t LevelScore(const GInstance& game) {
  return LevelScore(game.IdeasFinished, game.PlayTime, game.ToolsOnFinish, game.PointsPerUnusedTool,
                    game.PointsPerUnusedTime, game.UnusedTimeFragmentSize, game.MaxTimeToGetTimePoints);
}

}  // namespace quill
