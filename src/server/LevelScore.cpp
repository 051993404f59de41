/*
 * Copies the scoring settings out of the game instance and passes them, with the finished ideas,
 * play time and tools on finish, to the result screen's formula.
 */
#include "server/LevelScore.h"

#include "flow/GInstance.h"
#include "results/ScoreSubmitScreen.h"

namespace quill {

int32_t LevelScore(const GInstance& game) {
  ScoringRules rules;
  rules.PointsPerUnusedTool = game.PointsPerUnusedTool;
  rules.PointsPerUnusedTime = game.PointsPerUnusedTime;
  rules.UnusedTimeFragmentSize = game.UnusedTimeFragmentSize;
  rules.MaxTimeToGetTimePoints = game.MaxTimeToGetTimePoints;
  return ScoreSubmitScreen::ScoreFormula(game.IdeasFinished, game.PlayTime, game.ToolsOnFinish, rules);
}

}  // namespace quill
