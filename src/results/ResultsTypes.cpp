#include "GameTypes.h"

#include "results/GameInstanceLink.h"
#include "results/GooglePlayController.h"
#include "results/ResultSummaryLabel.h"
#include "runtime/Bindings.h"
#include "runtime/Registry.h"
#include "runtime/canvas/Text.h"

namespace quill {

void RegisterResultsTypes(qr::Registry& r) {
  r.Component<ResultSummaryLabel>("ResultSummaryLabel")
      .Field("text", &ResultSummaryLabel::text)
      .Field("format", &ResultSummaryLabel::format);
  r.Component<GameInstanceLink>("GameInstanceLink")
      .Operation("SetLastPlayed", &GameInstanceLink::SetLastPlayed)
      .Operation("TransitionToNextWithoutSound", &GameInstanceLink::TransitionToNextWithoutSound)
      .Operation("TransitionToNextLVL", &GameInstanceLink::TransitionToNextLVL)
      .Operation("TransitionToMainMenu", &GameInstanceLink::TransitionToMainMenu)
      .Operation("OpenMainMenuLevel", &GameInstanceLink::OpenMainMenuLevel)
      .Operation("ResetAll", &GameInstanceLink::ResetAll)
      .Operation("ResetAllIfEveryLevelCompleted", &GameInstanceLink::ResetAllIfEveryLevelCompleted);
  r.Component<GooglePlayController>("GooglePlayController")
      .Field("debug", &GooglePlayController::debug)
      .Field("maxLoginTries", &GooglePlayController::maxLoginTries)
      .NotNegative()
      .Operation("LoginFromButton", &GooglePlayController::LoginFromButton)
      .Operation("Logout", &GooglePlayController::Logout)
      .Operation("ShowAchievementsUI", &GooglePlayController::ShowAchievementsUI)
      .Operation("ShowLeaderboardUI",
                 static_cast<void (GooglePlayController::*)(int)>(&GooglePlayController::ShowLeaderboardUI))
      .Operation("ShowLeaderboardOverview", &GooglePlayController::ShowLeaderboardOverview);
}

}  // namespace quill
