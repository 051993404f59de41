#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "flow/LevelTypes.h"
#include "runtime/Component.h"
#include "runtime/Handle.h"

namespace qr {
class AudioSource;
class GameObject;
}  // namespace qr

namespace quill {

class GInstance;
class IIngameHud;
class IPlacementGrid;
class IRemovableTool;
class ISoundPlayer;
class SpawnBehavior;

// The level controller: one per level scene. Registers with the game instance when it starts, owns the tool table
// and its stock, the idea slots and counters, the level clock, the pause and build-mode state, the progress steps,
// and detects the level end, after which it hands the totals to the game instance and asks for the result scene.
// All bookkeeping runs in the fixed step. It starts before the other components of its scene (type order), so
// they find it through GInstance::LD() in their Start.
class LevelData : public qr::Component {
 public:
  // ---- settings ----
  int32_t IdeasToSpawn = 0;
  float GameSpeedScaleFast = 2;
  qr::Ref<IIngameHud> canvas;        // the HUD
  qr::Ref<SpawnBehavior> spawner;
  float gameoverCountdown = 1;       // seconds of game time between the level end and the result scene
  bool ShowProgressInfoScreensOnPickup = false;
  std::vector<SProgressBenefits> ProgressBenefits = std::vector<SProgressBenefits>(5);
  std::vector<SPlaceableTool> placeables = std::vector<SPlaceableTool>(4);
  qr::Ref<IPlacementGrid> grid;
  std::string HighscoreSpeechBubbleText;  // read by no logic
  LevelDoneInfoScreenData levelDoneInfoScreen;
  std::string ScoreScreenName;

  // ---- counters and state (other components read and write these directly) ----
  int32_t IdeasSpawned = 0;
  int32_t IdeasActive = 0;
  int32_t IdeasFinished = 0;
  int32_t IdeasDied = 0;
  std::vector<qr::Ref<qr::GameObject>> Ideas;  // slot k = the k-th idea released
  std::vector<IdeaOutcome> ideaOutcomes;       // each counted finish and death, in order
  float ScorePoints = 0;
  float PlayTime = 0;  // the level clock, seconds of game time
  qr::Ref<qr::AudioSource> levelAudioSource;
  qr::Ref<ISoundPlayer> sounds;
  std::vector<qr::Ref<IRemovableTool>> removableTools;
  int32_t CurrentNSBProgress = 0;  // progress steps collected (the run report's progressSteps)
  int32_t elementsRevealed = 0;    // hidden elements a progress step switched on (the run report's elementsRevealed)

  bool gamePauseModeBeforeBuild = false;
  bool gameIsPaused = false;
  bool timeCountingPaused = false;
  bool gameInBuildMode = false;
  bool levelComplete = false;
  float transitionCountdown = 0;
  bool gameoverSoundPlaying = false;
  bool wasLevelDoneInfoUsed = false;

  // ---- what the player did with the tools (the run report's toolsPlaced, toolsRemoved, placementsRefused) ----
  std::vector<int32_t> toolsPlaced;  // units placed, by tool index; sized with placeables at start
  int32_t toolsRemoved = 0;          // placed tools removed, or switched off, in remove mode
  int32_t placementsRefused = 0;     // positionings that ended where the tool may not stand
  void CountPlacement(int index) {
    if (index >= 0 && index < static_cast<int>(toolsPlaced.size())) toolsPlaced[static_cast<size_t>(index)] += 1;
  }

  // ---- properties ----
  bool IsScoreDisplayed() const { return isScoreDisplayed_; }
  EBuildMode buildMode() const { return buildMode_; }
  // The buildMode property's setter, with its side effects (tool buttons, removal highlight).
  void SetBuildMode(EBuildMode v);
  int currentNSBProgress() const { return CurrentNSBProgress; }
  void SetCurrentNSBProgress(int v) { CurrentNSBProgress = v; }

  // ---- operations ----
  bool IsGamePaused() const;
  void SetGamePaused(bool pause, bool pauseTimeCounting = false);
  void TogglePause();
  bool IsInBuildMode() const { return gameInBuildMode; }
  void SetBuildMode(bool building = true);
  void StopBuildMode();
  // Adds `val` steps and lets the HUD show them; the HUD runs `callback` once it has shown the new step. A level
  // without a HUD has nothing to show it on and runs `callback` at once.
  void AddNsbProgress(int val, std::function<void()> callback);
  // What the current step (CurrentNSBProgress) unlocks; GetBenefit(n) what step n unlocks. Steps outside 1 to the
  // number of ProgressBenefits entries unlock nothing (an empty record).
  SProgressBenefits GetCurrentBenefit() const { return GetBenefit(CurrentNSBProgress); }
  SProgressBenefits GetBenefit(int step) const;
  void FlashIdeaCounter(bool green);
  void Cleanup();
  void OnPlacingSuccess();
  void OnPlacingFail();
  void OnRemovePlaceable();
  void SetToolsActive(bool value);
  // The slot of an idea released by this level, or -1.
  int SlotOf(const qr::GameObject* idea) const;

  void Start() override;
  void FixedUpdate() override;

 private:
  void LevelDone();
  void CopyToolsToInstance();
  void HighlightRemovable(bool shouldHighlight = true);
  void ToggleGrid();
  void Play(const char* soundID);

  bool isScoreDisplayed_ = false;
  EBuildMode buildMode_ = EBuildMode::BM_ToolPlace0;
};

}  // namespace quill
