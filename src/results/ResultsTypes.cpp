/*
 * Makes the components of the result and highscore screens known to the registry, so that they can
 * be set up and called by name. Each chain starts with a component's name, then ties field names
 * to data members and operation names to methods. Rules such as NotNegative, Positive and NonEmpty
 * come straight after the field they limit. Nothing is created or run here; the code only
 * describes types, which is why it includes the headers of the types the fields refer to.
 */
#include "GameTypes.h"

#include "results/GameInstanceLink.h"
#include "results/GooglePlayController.h"
#include "results/HighscoreItemBehavior.h"
#include "results/ResultSummaryLabel.h"
#include "results/ScoreHighscoreScreen.h"
#include "results/ScoreLightBulb.h"
#include "results/ScoreScreenCanvas.h"
#include "results/ScoreSubmitScreen.h"
#include "results/SuccessPanelBehavior.h"
#include "results/ToolAmountAnimEvent.h"
#include "menus/MainMenu.h"
#include "runtime/animation/Animator.h"
#include "runtime/animation/SkeletonAnimation.h"
#include "runtime/canvas/Button.h"
#include "runtime/canvas/Image.h"
#include "runtime/canvas/InputField.h"
#include "runtime/canvas/ScrollRect.h"
#include "services/SoundBankPlayer.h"
#include "services/SoundPlayerBase.h"
#include "runtime/Bindings.h"
#include "runtime/Registry.h"
#include "runtime/canvas/Text.h"

namespace quill {

// The quoted strings, not the C++ identifiers, are the names that authored data goes by. Renaming
// a member is harmless as long as its string stays the same, while changing a string cuts off data
// that uses it. A rule moved away from its field would limit a different one, so keep the two
// together when adding or reordering lines.
void RegisterResultsTypes(qr::Registry& r) {
  // Neither field needs a rule: without "text" the label takes the Text on its own object, and
  // does nothing if there is none, while "format" starts out as "{points}".
  r.Component<ResultSummaryLabel>("ResultSummaryLabel")
      .Field("text", &ResultSummaryLabel::text)
      .Field("format", &ResultSummaryLabel::format);
  // Has operations only; there is nothing to author on this component.
  r.Component<GameInstanceLink>("GameInstanceLink")
      .Operation("SetLastPlayed", &GameInstanceLink::SetLastPlayed)
      .Operation("TransitionToNextWithoutSound", &GameInstanceLink::TransitionToNextWithoutSound)
      .Operation("TransitionToNextLVL", &GameInstanceLink::TransitionToNextLVL)
      .Operation("TransitionToMainMenu", &GameInstanceLink::TransitionToMainMenu)
      .Operation("OpenMainMenuLevel", &GameInstanceLink::OpenMainMenuLevel)
      .Operation("ResetAll", &GameInstanceLink::ResetAll)
      .Operation("ResetAllIfEveryLevelCompleted", &GameInstanceLink::ResetAllIfEveryLevelCompleted);
  // The cast on ShowLeaderboardUI picks the overload that takes an int. The bare name of an
  // overloaded method does not tell the template which one is meant, so the line would not compile
  // without it. Zero passes the rule on maxLoginTries.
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

  using B = ScoreLightBulb;
  // The alias only shortens the member pointers below. The registered name is the string, so the
  // alias can change freely.
  r.Component<B>("ScoreLightBulb")
      .Field("Score", &B::Score)
      .Field("FinishedImage", &B::FinishedImage)
      .Field("anim", &B::anim)
      .Field("soundBank", &B::soundBank)
      .Field("soundPlayer", &B::soundPlayer)
      .Operation("ShowLightBulb", &B::ShowLightBulb)
      .Operation("SetScoreValue", &B::SetScoreValue)
      .Operation("StartAnimation", &B::StartAnimation)
      .Operation("StopAnimation", &B::StopAnimation)
      .Operation("OnAnimationFinished", &B::OnAnimationFinished)
      .Operation("PlayScoreSound", &B::PlayScoreSound);

  using T = ToolAmountAnimEvent;
  // Several operation names here also appear under ScoreLightBulb, but each is bound to the method
  // of its own class. animParamName is the one field in this function that must not be empty.
  r.Component<T>("ToolAmountAnimEvent")
      .Field("amountText", &T::amountText)
      .Field("animText", &T::animText)
      .Field("animParamName", &T::animParamName)
      .NonEmpty()
      .Operation("SetScoreValue", &T::SetScoreValue)
      .Operation("SetValueText", &T::SetValueText)
      .Operation("StartAnimation", &T::StartAnimation)
      .Operation("StopAnimation", &T::StopAnimation)
      .Operation("OnAnimationFinished", &T::OnAnimationFinished)
      .Operation("PlayAnimationSound", &T::PlayAnimationSound);

  using S = ScoreSubmitScreen;
  // scoreCountUpSpeed must be above zero, while the delay and the three tick times may also be
  // zero. Two names need care: "ScoreLoghtBulbs" is spelled this way in both the string and the
  // member, and "OnCalculationFinishedEvent" is bound to a member with another name,
  // OnCalculationFinishedCalls. levelScore, ScoreCalculationFinished and scorePosted, which the
  // run report reads, are left out of the fields because they are results of a run and not
  // settings.
  r.Component<S>("ScoreSubmitScreen")
      .Field("ScorePanelBackgrounds", &S::ScorePanelBackgrounds)
      .Field("ScorePanelBackground", &S::ScorePanelBackground)
      .Field("scoreCountUpSpeed", &S::scoreCountUpSpeed)
      .Positive()
      .Field("scoreCountDelay", &S::scoreCountDelay)
      .NotNegative()
      .Field("SuccessPanel", &S::SuccessPanel)
      .Field("RetryPanel", &S::RetryPanel)
      .Field("PlayNextButton", &S::PlayNextButton)
      .Field("InputName", &S::InputName)
      .Field("ScoreText", &S::ScoreText)
      .Field("LevelNameText", &S::LevelNameText)
      .Field("TimeValueText", &S::TimeValueText)
      .Field("ScoreLoghtBulbs", &S::ScoreLoghtBulbs)
      .Field("toolAmountAnims", &S::toolAmountAnims)
      .Field("LevelTimeObject", &S::LevelTimeObject)
      .Field("CalculateScoreOnStart", &S::CalculateScoreOnStart)
      .Field("UseTimerForIdeaBulbScore", &S::UseTimerForIdeaBulbScore)
      .Field("IdeaBulbTickTime", &S::IdeaBulbTickTime)
      .NotNegative()
      .Field("UseTimerForToolScore", &S::UseTimerForToolScore)
      .Field("ToolTickTime", &S::ToolTickTime)
      .NotNegative()
      .Field("UseTimerForTimeScore", &S::UseTimerForTimeScore)
      .Field("TimerTickTime", &S::TimerTickTime)
      .NotNegative()
      .Field("OnCalculationFinishedEvent", &S::OnCalculationFinishedCalls)
      .Operation("StartCalculation", &S::StartCalculation)
      .Operation("Restart", &S::Restart)
      .Operation("OnHighscoresPressed", &S::OnHighscoresPressed)
      .Operation("OnBackToHomePressed", &S::OnBackToHomePressed)
      .Operation("OnPlayAgainPressed", &S::OnPlayAgainPressed)
      .Operation("OnPlayNextPressed", &S::OnPlayNextPressed)
      .Operation("OnLogoOrvanePressed", &S::OnLogoOrvanePressed)
      .Operation("OnLogoHaldrekPressed", &S::OnLogoHaldrekPressed)
      .Operation("OnLogoMoskelPressed", &S::OnLogoMoskelPressed)
      .Operation("OnNameEntered", &S::OnNameEntered);

  r.Component<SuccessPanelBehavior>("SuccessPanelBehavior")
      .Field("scoreSubmitScreen", &SuccessPanelBehavior::scoreSubmitScreen)
      .Field("animator", &SuccessPanelBehavior::animator)
      .Operation("OnCalculationFinished", &SuccessPanelBehavior::OnCalculationFinished);

  using H = HighscoreItemBehavior;
  // ScoreHighscoreScreen looks for this component on each row it makes from HighScoreItemPrefab,
  // and skips rows that lack it, which then stay hidden. The method that fills a row, Set, is
  // called from C++ and is not an operation.
  r.Component<H>("HighscoreItemBehavior")
      .Field("PlacingRef", &H::PlacingRef)
      .Field("NameRef", &H::NameRef)
      .Field("ScoreRef", &H::ScoreRef)
      .Operation("ActivateHighlight", &H::ActivateHighlight);

  using L = ScoreHighscoreScreen;
  // A LoadLimit of 0 is allowed and still makes one row, since the screen adds a row for the
  // player's own result. ScoreScrollView and HighScoreItemPrefab are both required: without either
  // the screen logs an error and makes no rows. The scroll rect, the row count and the rows
  // themselves are not fields because EnsureRows works them out. ShowLevel accepts any index, as
  // one out of range falls back to level 0.
  r.Component<L>("ScoreHighscoreScreen")
      .Field("MainMenuPanel", &L::MainMenuPanel)
      .Field("LevelNameText", &L::LevelNameText)
      .Field("ScoreScrollView", &L::ScoreScrollView)
      .Field("HighScoreItemPrefab", &L::HighScoreItemPrefab)
      .Field("PreviousLevelBtnRef", &L::PreviousLevelBtnRef)
      .Field("NextLevelBtnRef", &L::NextLevelBtnRef)
      .Field("LoadLimit", &L::LoadLimit)
      .NotNegative()
      .Field("MaxUserNameLength", &L::MaxUserNameLength)
      .Field("MaxLevelNameLength", &L::MaxLevelNameLength)
      .Operation("Reload", &L::Reload)
      .Operation("UpdateList", &L::UpdateList)
      .Operation("ShowLevel", &L::ShowLevel)
      .Operation("OnNextLevelHighscorePressed", &L::OnNextLevelHighscorePressed)
      .Operation("OnPrevLevelHighscorePressed", &L::OnPrevLevelHighscorePressed)
      .Operation("OnBackToHomePressed", &L::OnBackToHomePressed)
      .Operation("OnPlayAgainPressed", &L::OnPlayAgainPressed)
      .Operation("OnPlayNextPressed", &L::OnPlayNextPressed);

  using C = ScoreScreenCanvas;
  // ScoreHighscoreScreen also reads its level from this component, the first time it makes its
  // rows. The rule on levelIndex covers the lower bound only; the upper one depends on how many
  // levels the game instance has, which is not known here.
  r.Component<C>("ScoreScreenCanvas")
      .Order(-10)  // hands the result screen its level before the screen starts and posts
      .Field("levelIndex", &C::levelIndex)
      .NotNegative()
      .Field("HighscorePanel", &C::HighscorePanel)
      .Field("SubmitScorePanel", &C::SubmitScorePanel)
      .Field("AvatarAndBubblePanel", &C::AvatarAndBubblePanel)
      .Field("ImprintPanel", &C::ImprintPanel)
      .Field("PrivacyPanel", &C::PrivacyPanel)
      .Field("speechBubbleText", &C::speechBubbleText)
      .Field("avatar", &C::avatar)
      .Field("avatarTalkTime", &C::avatarTalkTime)
      .NotNegative()
      .Field("HighScoreText", &C::HighScoreText)
      .Field("MidScoreText", &C::MidScoreText)
      .Field("LowScoreText", &C::LowScoreText)
      .Field("HighScoreValue", &C::HighScoreValue)
      .Field("MidScoreValue", &C::MidScoreValue)
      .Operation("OnImprintClicked", &C::OnImprintClicked)
      .Operation("OnPrivacyClicked", &C::OnPrivacyClicked)
      .Operation("OnReturnToScoreClicked", &C::OnReturnToScoreClicked)
      .Operation("ShowHighscores", &C::ShowHighscores)
      .Operation("ShowResult", &C::ShowResult)
      .Operation("OnLogoOrvanePressed", &C::OnLogoOrvanePressed)
      .Operation("OnLogoHaldrekPressed", &C::OnLogoHaldrekPressed)
      .Operation("OnLogoMoskelPressed", &C::OnLogoMoskelPressed);
}

}  // namespace quill
