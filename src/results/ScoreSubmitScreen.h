#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "runtime/ActionList.h"
#include "runtime/Assets.h"
#include "runtime/Component.h"
#include "runtime/Event.h"
#include "runtime/GameObject.h"
#include "runtime/Handle.h"
#include "runtime/Sprite.h"

namespace qr {
class AudioSource;
class Button;
class Image;
class InputField;
class Text;
}  // namespace qr

namespace quill {

class ScoreLightBulb;
class SoundBankPlayer;
class ToolAmountAnimEvent;

// What the level score is made of, besides the level's own totals: the game instance's scoring settings.
struct ScoringRules {
  int32_t PointsPerUnusedTool = 25;
  int32_t PointsPerUnusedTime = 5;
  float UnusedTimeFragmentSize = 5;    // seconds
  float MaxTimeToGetTimePoints = 300;  // seconds
};

// The result screen of a level: turns the totals the finished level left in the game instance into the level
// score, posts it to the level's leaderboard as the screen starts, and shows it counted up in three stages: the
// finished ideas (a row of light bulbs), the tools left over (one counter per tool kind) and the time left over
// (one more counter). When the stages are done OnCalculationFinishedEvent is raised and the success panel fades in.
// A level in which no idea finished shows the retry panel instead and posts nothing.
//
// The score: the finish points of every idea, PointsPerUnusedTool for each tool left, and PointsPerUnusedTime for
// each whole UnusedTimeFragmentSize seconds by which the play time stays below MaxTimeToGetTimePoints (none at or
// beyond it).
//
// Staged mode (the default) begins when the scene's fade-in ends. Each stage advances by the end of each counted
// animation (trigger mode) or by a timer (the UseTimerFor... settings); with ten bulbs, four counters and at most
// ten ideas and four tool kinds the staged total equals the score. CalculateScoreOnStart shows the whole score at
// once (a result screen made over the level, where no fade-in ends).
//
// The displayed score trails levelScore by scoreCountUpSpeed points per tick, a tick whenever more than
// scoreCountDelay seconds of frame time have gathered, looping "ui_score_increase" meanwhile.
//
// In a result scene the result canvas (ScoreScreenCanvas) starts first and hands the screen its level index.
class ScoreSubmitScreen : public qr::Component {
 public:
  // ---- settings ----
  std::vector<qr::Asset<qr::Sprite>> ScorePanelBackgrounds;  // one per level index
  qr::Ref<qr::Image> ScorePanelBackground;
  float scoreCountUpSpeed = 5;
  float scoreCountDelay = 5;  // seconds
  qr::Ref<qr::GameObject> SuccessPanel, RetryPanel;
  qr::Ref<qr::Button> PlayNextButton;
  qr::Ref<qr::InputField> InputName;
  qr::Ref<qr::Text> ScoreText, LevelNameText, TimeValueText;
  std::vector<qr::Ref<ScoreLightBulb>> ScoreLoghtBulbs;
  std::vector<qr::Ref<ToolAmountAnimEvent>> toolAmountAnims;
  qr::Ref<ToolAmountAnimEvent> LevelTimeObject;
  bool CalculateScoreOnStart = false;
  bool UseTimerForIdeaBulbScore = false;
  float IdeaBulbTickTime = 0.2f;
  bool UseTimerForToolScore = false;
  float ToolTickTime = 0.2f;
  bool UseTimerForTimeScore = false;
  float TimerTickTime = 0.2f;
  // Calls bound in data to the end of the count ("OnCalculationFinishedEvent" in data).
  qr::ActionList OnCalculationFinishedCalls;

  // ---- state ----
  float scoreStepTimer = 0;
  float displayedScore = 0;
  int32_t levelScore = 0;
  bool retry = true;
  int levelIndex = 0;
  qr::Ref<SoundBankPlayer> soundBank;
  qr::Ref<qr::AudioSource> audioSource;
  bool CalculationStarted = false;
  float TimerCurrentTime = 0;
  float ScoreCalcStepTimer = 0;
  bool ScoreCalculationFinished = false;
  int currentScoreCalcStage = 0;
  int currentScoreCalcStep = 0;
  qr::Event<> OnCalculationFinishedEvent;  // run-time listeners (the success panel's)
  std::function<void()> OnStartScoreCalculation;
  std::function<void()> OnNextStepTriggered;
  bool TriggerNextStep = false;
  // The post of the score: asked for as the screen started, and completed with success.
  bool scorePostRequested = false;
  bool scorePosted = false;

  // ---- the score ----
  static int32_t ScoreFormula(const std::vector<int32_t>& lightBulbs, float playTime,
                              const std::vector<int32_t>& toolsOnFinish, const ScoringRules& rules);
  int32_t CalculateGameScore(const std::vector<int32_t>& lightBulbs, float PlayTime,
                             const std::vector<int32_t>& toolsOnFinish) const;
  int32_t GetLevelScore() const;
  // The game instance's scoring settings (the initial values without an instance).
  ScoringRules Rules() const;

  void SetLevelIndex(int index);
  void StartCalculation();
  void Restart();

  // ---- buttons ----
  void OnHighscoresPressed();
  void OnBackToHomePressed();
  void OnPlayAgainPressed();
  void OnPlayNextPressed();
  void FlashToolAmountText(qr::Text* textRef);
  void OnLogoOrvanePressed();
  void OnLogoHaldrekPressed();
  void OnLogoMoskelPressed();
  // The name field's end of editing: the level's highscore list takes the name (its Send renames the player's
  // profile and so their entries).
  void OnNameEntered(std::string name);

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void RunStage();
  bool StageGate(bool useTimer, float tickTime);
  void IdeaStep();
  void ToolStep();
  void TimeStep();
  void NextStage();
  void ShowScore();
  void UpdateDisplayedScore();
  void RaiseCalculationFinished();
  void PostScore();
  int transitionListener_ = 0;
  bool secondRaiseDone_ = false;
};

}  // namespace quill
