/*
 * Computes the level score from the game instance's totals and plays it back as a staged count.
 * Start chooses between the success and retry panels, posts the score and arms the count;
 * StartCalculation then lets Update run RunStage once per frame. Each stage's step adds points to
 * levelScore and starts an animation, whose end sets TriggerNextStep for the next step.
 * UpdateDisplayedScore runs beside this and only chases levelScore, so the shown number may still
 * be climbing when the stages are done.
 */
#include "results/ScoreSubmitScreen.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "flow/GInstance.h"
#include "flow/LevelData.h"
#include "results/GooglePlayController.h"
#include "results/HighscoreBoard.h"
#include "results/ResultRunReport.h"
#include "results/ScoreHighscoreScreen.h"
#include "results/ScoreLightBulb.h"
#include "results/ScoreText.h"
#include "results/ToolAmountAnimEvent.h"
#include "runtime/Engine.h"
#include "runtime/animation/Animator.h"
#include "runtime/audio/AudioSource.h"
#include "runtime/canvas/Button.h"
#include "runtime/canvas/Image.h"
#include "runtime/canvas/InputField.h"
#include "runtime/canvas/Text.h"
#include "services/LocalizationDatabase.h"
#include "services/SoundBankPlayer.h"

namespace quill {
namespace {

// The shipped screen has ten bulbs and four counters; a screen authored with more counts them all.
constexpr size_t kIdeaSlots = 10;
constexpr size_t kToolSlots = 4;
constexpr float kTickSlack = 1e-4f;  // seconds

// Callers widen to 64 bits before they add or multiply, so the clamp sees the true value:
// 3000000000 becomes 2147483647 and does not wrap to a negative score.
int32_t Saturate(int64_t v) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Whole fragments of spare time; none at or beyond the limit, none for a fragment size that is not positive.
int64_t TimeFragments(float maxTime, float playTime, float fragment) {
  // Written as a negation so that a NaN size is turned away too. For a limit of 300 s, a play time
  // of 287 s and fragments of 5 s, 13 s are spare, 13 / 5 is 2.6, and 2 fragments count.
  if (!(fragment > 0)) return 0;
  const float spare = std::max(0.0f, maxTime - playTime);
  const float n = spare / fragment;
  return std::isfinite(n) ? static_cast<int64_t>(n) : 0;
}

}  // namespace

// ---- the score ------------------------------------------------------------------------------------------------

int32_t ScoreSubmitScreen::ScoreFormula(const std::vector<int32_t>& lightBulbs, float playTime,
                                        const std::vector<int32_t>& toolsOnFinish, const ScoringRules& rules) {
  // Summed wide and kept within 32 bits at the end: real levels stay far below, odd data cannot overflow.
  int64_t sum = 0;
  // With the default rules, ideas of 100 and 50, two tools left and a play time of 287 s give 150
  // + 2 * 25 + 2 * 5 = 210.
  for (int32_t p : lightBulbs) sum += p;
  for (int32_t t : toolsOnFinish) sum += static_cast<int64_t>(t) * rules.PointsPerUnusedTool;
  sum += TimeFragments(rules.MaxTimeToGetTimePoints, playTime, rules.UnusedTimeFragmentSize) * rules.PointsPerUnusedTime;
  return Saturate(sum);
}

ScoringRules ScoreSubmitScreen::Rules() const {
  ScoringRules r;
  if (GInstance* gi = GInstance::Get(engine())) {
    r.PointsPerUnusedTool = gi->PointsPerUnusedTool;
    r.PointsPerUnusedTime = gi->PointsPerUnusedTime;
    r.UnusedTimeFragmentSize = gi->UnusedTimeFragmentSize;
    r.MaxTimeToGetTimePoints = gi->MaxTimeToGetTimePoints;
  }
  return r;
}

int32_t ScoreSubmitScreen::CalculateGameScore(const std::vector<int32_t>& lightBulbs, float PlayTime,
                                              const std::vector<int32_t>& toolsOnFinish) const {
  return ScoreFormula(lightBulbs, PlayTime, toolsOnFinish, Rules());
}

// This is the full score, whatever the staged count has reached so far. Without a game instance
// the default rules apply to a play time of 0, which gives 300 / 5 = 60 fragments and so 300
// points.
int32_t ScoreSubmitScreen::GetLevelScore() const {
  GInstance* gi = GInstance::Get(engine());
  if (!gi) return CalculateGameScore({}, 0, {});
  return CalculateGameScore(gi->IdeasFinished, gi->PlayTime, gi->ToolsOnFinish);
}

// ---- set-up ---------------------------------------------------------------------------------------------------

void ScoreSubmitScreen::Awake() {
  ResultRunReport::InstallInto(engine());
  soundBank = GetComponent<SoundBankPlayer>();
  audioSource = GetComponent<qr::AudioSource>();
}

// Has to run before Start, because Start posts the score under levelIndex. The play-next button is
// only ever switched off here, so a later call with a lower index does not bring it back.
void ScoreSubmitScreen::SetLevelIndex(int index) {
  levelIndex = index;
  if (qr::Text* t = LevelNameText.Get()) {
    std::string format = LocalizationDatabase::Get(engine(), "result.levelNumber", "Level {n}");
    const std::string n = std::to_string(index + 1);
    // Index 2 turns "Level {n}" into "Level 3"; a translation without the marker gets the number
    // appended after a space.
    if (size_t at = format.find("{n}"); at != std::string::npos) format.replace(at, 3, n);
    else format += " " + n;
    t->SetText(format);
  }
  if (index >= 0 && index < static_cast<int>(ScorePanelBackgrounds.size()))
    if (qr::Image* bg = ScorePanelBackground.Get()) bg->SetSprite(ScorePanelBackgrounds[static_cast<size_t>(index)]);
  // There is no level after the last of the list (the game has more than three, so the list says which is last).
  GInstance* gi = GInstance::Get(engine());
  // Five scenes make index 4 the last. Without an instance or with an empty list the last index is
  // 0, so the button is off for level 0 and every later one.
  const int last = gi && !gi->Scenes.empty() ? static_cast<int>(gi->Scenes.size()) - 1 : 0;
  if (index >= last)
    if (qr::Button* next = PlayNextButton.Get()) next->SetInteractable(false);
}

void ScoreSubmitScreen::Start() {
  GInstance* gi = GInstance::Get(engine());
  const std::vector<int32_t> none;
  const std::vector<int32_t>& ideas = gi ? gi->IdeasFinished : none;
  const float playTime = gi ? gi->PlayTime : 0;
  const ScoringRules rules = Rules();

  // An empty list also leads to a retry, as none_of is true when there is nothing to test.
  retry = std::none_of(ideas.begin(), ideas.end(), [](int32_t p) { return p > 0; });
  // Bulbs beyond the level's ideas stand for nobody: they are not shown at all.
  for (size_t i = ideas.size(); i < ScoreLoghtBulbs.size(); ++i)
    if (ScoreLightBulb* b = ScoreLoghtBulbs[i].Get()) b->gameObject()->SetActive(false);

  if (retry) {
    if (qr::GameObject* s = SuccessPanel.Get()) s->SetActive(false);
    if (qr::GameObject* r = RetryPanel.Get()) r->SetActive(true);
    if (qr::Button* next = PlayNextButton.Get()) next->SetInteractable(false);
  } else {
    if (qr::GameObject* r = RetryPanel.Get()) r->SetActive(false);
    if (CalculateScoreOnStart) {
      // Only levelScore is complete at once; the shown number still climbs to it through
      // UpdateDisplayedScore.
      levelScore = GetLevelScore();
      for (size_t i = 0; i < ideas.size() && i < ScoreLoghtBulbs.size(); ++i)
        if (ScoreLightBulb* b = ScoreLoghtBulbs[i].Get(); b && ideas[i] > 0) b->ShowLightBulb(true);
    }
    // The post does not wait for the count: PostScore takes GetLevelScore, since levelScore is
    // still 0 here in staged mode.
    PostScore();
  }

  if (CalculateScoreOnStart) {
    LevelData* ld = GInstance::LD(engine());
    // The loop ends at the shorter of the two lists, and does not run at all without level data.
    for (size_t i = 0; ld && i < toolAmountAnims.size() && i < ld->placeables.size(); ++i)
      if (ToolAmountAnimEvent* t = toolAmountAnims[i].Get())
        t->SetValueText(std::to_string(ld->placeables[i].currentAmmount) + "x");
    if (qr::Text* t = TimeValueText.Get()) t->SetText(TimeString(playTime));
  } else {
    // The function is handed to the game instance's event, so it holds a handle to the screen and
    // not a bare pointer.
    OnStartScoreCalculation = [self = qr::Ref<ScoreSubmitScreen>(this)] {
      if (ScoreSubmitScreen* s = self.Get()) s->StartCalculation();
    };
    if (gi) transitionListener_ = gi->OnLvlTransitionEnd.AddListener(OnStartScoreCalculation);
  }

  // The listener only sets a flag. The next step therefore runs from Update and not in the middle
  // of the bulb's or counter's own event.
  OnNextStepTriggered = [self = qr::Ref<ScoreSubmitScreen>(this)] {
    if (ScoreSubmitScreen* s = self.Get()) s->TriggerNextStep = true;
  };

  // Starts at the larger of the time limit and the play time. A play time of 287 s starts the
  // counter at 300 s and leaves 13 s to count down; one of 320 s starts it at 320 s, and TimeStep
  // finds nothing to count.
  TimerCurrentTime = playTime < rules.MaxTimeToGetTimePoints ? rules.MaxTimeToGetTimePoints : playTime;
  if (ToolAmountAnimEvent* time = LevelTimeObject.Get()) time->SetValueText(TimeString(TimerCurrentTime));

  // A name already held by the game instance wins; the profile's name only fills an empty one.
  if (gi && gi->PlayerName.empty())
    if (GooglePlayController* games = GooglePlayController::instance(engine()))
      gi->PlayerName = games->PlayerName();  // the signed-in profile's name, "" when signed out
  if (gi && !gi->PlayerName.empty())
    if (qr::InputField* field = InputName.Get()) field->SetTextWithoutNotify(gi->PlayerName);
  ShowScore();
}

void ScoreSubmitScreen::OnDestroy() {
  // A scene left before its fade-in ended must not start a count on a screen that is gone.
  if (GInstance* gi = GInstance::Get(engine()); gi && transitionListener_) gi->OnLvlTransitionEnd.RemoveListener(transitionListener_);
}

void ScoreSubmitScreen::PostScore() {
  GooglePlayController* games = GooglePlayController::instance(engine());
  if (!games) return;
  scorePostRequested = true;
  qr::Engine* e = &engine();
  // The answer may arrive after the screen is gone. The callback therefore keeps the engine, a
  // handle and a copy of the index, and can still load the level's board when there is no screen
  // left to mark as posted.
  qr::Ref<ScoreSubmitScreen> self(this);
  const int index = levelIndex;
  games->PostScore(GetLevelScore(), levelIndex, [e, self, index] {
    GooglePlayController* g = GooglePlayController::instance(*e);
    const bool ok = g && g->lastPostSucceeded;
    if (ScoreSubmitScreen* s = self.Get()) s->scorePosted = ok;
    // The player's entry and place on the level's list, kept as the level's lastInserted.
    if (ok) LoadLevelBoard(*e, index, ScoreHighscoreScreen::kDefaultLoadLimit, nullptr);
  });
}

// ---- staged count ---------------------------------------------------------------------------------------------

void ScoreSubmitScreen::StartCalculation() {
  CalculationStarted = true;
  // Trigger mode needs a first push, because no animation has run yet that could give it. In timer
  // mode the first tick does this.
  if (!UseTimerForIdeaBulbScore) TriggerNextStep = true;
}

void ScoreSubmitScreen::Update() {
  if (!CalculateScoreOnStart && CalculationStarted && !ScoreCalculationFinished) RunStage();
  UpdateDisplayedScore();
}

// Tells whether the current stage may take its next step in this frame. Timer mode starts again
// from 0 after a tick and drops any surplus, so a long frame still yields one step. Trigger mode
// uses the flag up here, before the step runs, so that a flag set by NextStage during the step
// survives to the next frame.
bool ScoreSubmitScreen::StageGate(bool useTimer, float tickTime) {
  if (useTimer) {
    ScoreCalcStepTimer += engine().time().DeltaTime();
    // Frame times add up in float: five frames of 0.02 s must make a tick of 0.1 s, not fall a hair short of it.
    if (ScoreCalcStepTimer < tickTime - kTickSlack) return false;
    ScoreCalcStepTimer = 0;
    return true;
  }
  if (!TriggerNextStep) return false;
  TriggerNextStep = false;
  return true;
}

void ScoreSubmitScreen::RunStage() {
  switch (currentScoreCalcStage) {
    case 0:
      if (StageGate(UseTimerForIdeaBulbScore, IdeaBulbTickTime)) IdeaStep();
      break;
    case 1:
      if (StageGate(UseTimerForToolScore, ToolTickTime)) ToolStep();
      break;
    case 2:
      if (StageGate(UseTimerForTimeScore, TimerTickTime)) TimeStep();
      break;
    default:
      // Set before the raise, so that Update no longer enters RunStage once the end has been
      // announced.
      ScoreCalculationFinished = true;
      RaiseCalculationFinished();
      break;
  }
}

// Leaves the trigger set, so a following stage in trigger mode opens on the next frame without
// waiting for an animation that the last step may have started.
void ScoreSubmitScreen::NextStage() {
  ++currentScoreCalcStage;
  currentScoreCalcStep = 0;
  TriggerNextStep = true;
}

// Each call counts at most one finished idea. In trigger mode slots without a finished idea are
// skipped in the same call, since no animation would end to trigger the step after them; in timer
// mode each such slot uses up a tick. For ideas {100, 0, 50} and ten slots in trigger mode, the
// first call starts bulb 0, the second skips 1 and starts 2, and the third runs through 3 to 9 and
// ends the stage.
void ScoreSubmitScreen::IdeaStep() {
  GInstance* gi = GInstance::Get(engine());
  const size_t slots = std::max(kIdeaSlots, ScoreLoghtBulbs.size());
  while (true) {
    const size_t i = static_cast<size_t>(currentScoreCalcStep);
    ScoreLightBulb* bulb = i < ScoreLoghtBulbs.size() ? ScoreLoghtBulbs[i].Get() : nullptr;
    const bool present = bulb && gi && i < gi->IdeasFinished.size();
    bool passedOver = true;
    if (present) {
      const int32_t points = gi->IdeasFinished[i];
      bulb->SetScoreValue(points);
      if (points > 0) {
        // The points are added as the animation starts, so stopping it early costs nothing.
        levelScore = Saturate(static_cast<int64_t>(levelScore) + points);
        bulb->StartAnimation();
        if (!UseTimerForIdeaBulbScore) bulb->OnAnimationFinishedEvent.AddListener(OnNextStepTriggered);
        passedOver = false;
      }
    }
    // From here on the step names the next slot; Restart relies on this when it looks for the
    // running animation at step - 1.
    ++currentScoreCalcStep;
    if (static_cast<size_t>(currentScoreCalcStep) >= slots) {
      NextStage();
      return;
    }
    if (!(passedOver && !UseTimerForIdeaBulbScore)) return;
  }
}

// Works like IdeaStep, with one counter per tool kind. Three tools left at 25 points show "3x" and
// add 75; a kind with none left still gets its texts but no animation, and is passed over in
// trigger mode.
void ScoreSubmitScreen::ToolStep() {
  GInstance* gi = GInstance::Get(engine());
  const int32_t perTool = Rules().PointsPerUnusedTool;
  const size_t slots = std::max(kToolSlots, toolAmountAnims.size());
  while (true) {
    const size_t i = static_cast<size_t>(currentScoreCalcStep);
    ToolAmountAnimEvent* counter = i < toolAmountAnims.size() ? toolAmountAnims[i].Get() : nullptr;
    const bool present = counter && gi && i < gi->ToolsOnFinish.size();
    bool passedOver = true;
    if (present) {
      const int32_t count = gi->ToolsOnFinish[i];
      const int32_t points = Saturate(static_cast<int64_t>(count) * perTool);
      counter->SetScoreValue(points);
      counter->SetValueText(std::to_string(count) + "x");
      if (count >= 1) {
        levelScore = Saturate(static_cast<int64_t>(levelScore) + points);
        counter->StartAnimation();
        if (!UseTimerForToolScore) counter->OnAnimationFinishedEvent.AddListener(OnNextStepTriggered);
        passedOver = false;
      }
    }
    ++currentScoreCalcStep;
    if (static_cast<size_t>(currentScoreCalcStep) >= slots) {
      NextStage();
      return;
    }
    if (!(passedOver && !UseTimerForToolScore)) return;
  }
}

// Counts all the spare time in a single step. As Start set TimerCurrentTime to the limit whenever
// the play time is below it, the fragments match those of ScoreFormula: from 300 s down to 287 s
// there are 2, worth 10 points by default.
void ScoreSubmitScreen::TimeStep() {
  GInstance* gi = GInstance::Get(engine());
  const float playTime = gi ? gi->PlayTime : 0;
  // True when the play time reached or passed the limit: the stage ends with no points and no
  // animation.
  if (!(TimerCurrentTime > playTime)) {
    NextStage();
    return;
  }
  const ScoringRules rules = Rules();
  const int32_t points = Saturate(TimeFragments(TimerCurrentTime, playTime, rules.UnusedTimeFragmentSize) *
                                  static_cast<int64_t>(rules.PointsPerUnusedTime));
  // Changed only after the points are worked out, since it is the start of the span they are
  // measured over; the counter then shows the real play time.
  TimerCurrentTime = playTime;
  levelScore = Saturate(static_cast<int64_t>(levelScore) + points);
  NextStage();
  if (ToolAmountAnimEvent* time = LevelTimeObject.Get()) {
    time->SetScoreValue(points);
    time->SetValueText(TimeString(TimerCurrentTime));
    time->StartAnimation();
    if (!UseTimerForTimeScore) time->OnAnimationFinishedEvent.AddListener(OnNextStepTriggered);
  }
}

// The calls bound in data stay bound and hear every raise, while the run-time listeners are
// dropped after the first one that reaches them.
void ScoreSubmitScreen::RaiseCalculationFinished() {
  OnCalculationFinishedCalls.Invoke();
  OnCalculationFinishedEvent.Invoke();
  OnCalculationFinishedEvent.RemoveAllListeners();
}

// ---- the shown score ------------------------------------------------------------------------------------------

void ScoreSubmitScreen::ShowScore() {
  if (qr::Text* t = ScoreText.Get()) t->SetText(FormatScore(engine(), displayedScore));
}

void ScoreSubmitScreen::UpdateDisplayedScore() {
  qr::AudioSource* audio = audioSource.Get();
  // Exact comparison works because the last tick is cut to this same converted value.
  if (displayedScore == static_cast<float>(levelScore)) {
    if (audio && audio->isPlaying()) audio->Stop();
    // Listeners bound in data hear of the end once more when the shown score has caught up, once.
    if (ScoreCalculationFinished && !OnCalculationFinishedCalls.empty() && !secondRaiseDone_) {
      secondRaiseDone_ = true;
      RaiseCalculationFinished();
    }
    return;
  }
  scoreStepTimer += engine().time().DeltaTime();
  if (scoreStepTimer > scoreCountDelay) {
    scoreStepTimer = 0;
    // With a speed of 5 a score of 12 is shown as 5, 10 and then 12. The timer restarts from 0 at
    // each tick, so a frame gives one tick at most.
    displayedScore = std::min(displayedScore + scoreCountUpSpeed, static_cast<float>(levelScore));
    ShowScore();
  }
  // The loop is started again whenever it is found silent, and stopped by the first Update that
  // finds both scores equal.
  if (audio && !audio->isPlaying())
    if (SoundBankPlayer* bank = soundBank.Get()) bank->PlayLoopSound("ui_score_increase", audio);
}

// ---- a staged count interrupted while the screen was hidden ---------------------------------------------------

void ScoreSubmitScreen::Restart() {
  // Only a staged count that has begun and not ended needs help; in every other case the call
  // changes nothing, so it may be made each time the panel returns.
  if (CalculateScoreOnStart || !CalculationStarted || ScoreCalculationFinished) return;
  const int step = currentScoreCalcStep;
  auto bulb = [this](int i) -> ScoreLightBulb* {
    return i >= 0 && i < static_cast<int>(ScoreLoghtBulbs.size()) ? ScoreLoghtBulbs[static_cast<size_t>(i)].Get() : nullptr;
  };
  switch (currentScoreCalcStage) {
    case 0:
      if (step >= 1 && step <= 9) {
        // The step has already moved on, so the bulb that was cut off is the one before it. Its
        // end event may never come, so the trigger is set by hand.
        if (ScoreLightBulb* b = bulb(step - 1)) b->StopAnimation();
        TriggerNextStep = true;
      }
      break;
    case 1:
      if (step == 0) {
        // At step 0 no tool has been counted yet, and the animation cut off can be that of the
        // last bulb. NextStage has already left the trigger set.
        if (ScoreLightBulb* b = bulb(static_cast<int>(std::max(kIdeaSlots, ScoreLoghtBulbs.size())) - 1)) b->StopAnimation();
      } else if (step >= 1 && step <= 3) {
        if (step - 1 < static_cast<int>(toolAmountAnims.size()))
          if (ToolAmountAnimEvent* t = toolAmountAnims[static_cast<size_t>(step - 1)].Get()) t->StopAnimation();
        TriggerNextStep = true;
      }
      break;
    case 2:
      TriggerNextStep = true;
      break;
    default:
      break;
  }
}

// ---- buttons --------------------------------------------------------------------------------------------------

void ScoreSubmitScreen::OnHighscoresPressed() {
  if (GooglePlayController* games = GooglePlayController::instance(engine())) games->ShowLeaderboardUI(levelIndex);
}

void ScoreSubmitScreen::OnBackToHomePressed() {
  GInstance* gi = GInstance::Get(engine());
  if (!gi) return;
  qr::Button* next = PlayNextButton.Get();
  // The button doubles as the sign that play may go on: SetLevelIndex turns it off on the last
  // level and Start turns it off on a retry, and then SetLastPlayed is not called.
  if (next && next->interactable) gi->SetLastPlayed();
  gi->OpenMainMenuLevel();
}

void ScoreSubmitScreen::OnPlayAgainPressed() {
  if (GInstance* gi = GInstance::Get(engine())) gi->TransitionToNextWithoutSound();
}

// Differs from OnPlayAgainPressed only in calling SetLastPlayed before the same transition.
void ScoreSubmitScreen::OnPlayNextPressed() {
  GInstance* gi = GInstance::Get(engine());
  if (!gi) return;
  gi->SetLastPlayed();
  gi->TransitionToNextWithoutSound();
}

void ScoreSubmitScreen::FlashToolAmountText(qr::Text* textRef) {
  if (!textRef) return;
  if (qr::Animator* a = textRef->GetComponent<qr::Animator>()) a->SetBool("Flash", true);
}

void ScoreSubmitScreen::OnLogoOrvanePressed() {
  if (GInstance* gi = GInstance::Get(engine())) gi->PrepareOrvaneLinkOpen();
}
void ScoreSubmitScreen::OnLogoHaldrekPressed() {
  if (GInstance* gi = GInstance::Get(engine())) gi->PrepareHaldrekLinkOpen();
}
void ScoreSubmitScreen::OnLogoMoskelPressed() {
  if (GInstance* gi = GInstance::Get(engine())) gi->prepareMoskelLinkOpen();
}

// Sends the full level score, even if the count is still running; without a highscore list in the
// scene the name goes nowhere.
void ScoreSubmitScreen::OnNameEntered(std::string name) {
  if (ScoreHighscoreScreen* list = engine().FindObjectOfType<ScoreHighscoreScreen>(true))
    list->Send(name, GetLevelScore(), levelIndex);
}

}  // namespace quill
