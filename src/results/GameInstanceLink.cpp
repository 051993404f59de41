/*
 * Forwards button calls to whichever game instance exists at that moment. Each operation asks Live
 * for the instance first and is skipped when there is none; nothing is kept between calls, so a
 * replaced instance leaves no stale pointer here.
 */
#include "results/GameInstanceLink.h"

#include <string>

#include "flow/GInstance.h"
#include "runtime/Log.h"

namespace quill {

GInstance* GameInstanceLink::Live(const char* operation) {
  GInstance* game = GInstance::Get(engine());
  if (!game) qr::Log::Warning(std::string("No game instance: ") + operation + " does nothing");
  return game;
}

void GameInstanceLink::SetLastPlayed() {
  if (GInstance* g = Live("SetLastPlayed")) g->SetLastPlayed();
}
void GameInstanceLink::TransitionToNextWithoutSound() {
  if (GInstance* g = Live("TransitionToNextWithoutSound")) g->TransitionToNextWithoutSound();
}
void GameInstanceLink::TransitionToNextLVL() {
  if (GInstance* g = Live("TransitionToNextLVL")) g->TransitionToNextLVL();
}
void GameInstanceLink::TransitionToMainMenu() {
  if (GInstance* g = Live("TransitionToMainMenu")) g->TransitionToMainMenu();
}
void GameInstanceLink::OpenMainMenuLevel() {
  if (GInstance* g = Live("OpenMainMenuLevel")) g->OpenMainMenuLevel();
}
void GameInstanceLink::ResetAll() {
  if (GInstance* g = Live("ResetAll")) g->ResetAll();
}
void GameInstanceLink::ResetAllIfEveryLevelCompleted() {
  GInstance* g = Live("ResetAllIfEveryLevelCompleted");
  if (!g) return;
  // An empty list counts as finished too: there is nothing left to play.
  for (const SceneDatas& level : g->Scenes)
    if (!level.SceneCompleted) return;
  // Reached only when no level in Scenes is unfinished: with three levels of which the second is
  // open, the loop returns there and the progress is kept.
  g->ResetAll();
}

}  // namespace quill
