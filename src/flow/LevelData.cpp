/*
 * Runs a level from its registration with the game instance to the request for its result. Start
 * resets slots, stock and counters; FixedUpdate then refreshes the HUD, advances the clock and
 * tests for the end, and once that holds it calls LevelDone step after step until the result is on
 * its way. Pause and build mode are coupled: entering build mode pauses, and unpausing leaves
 * build mode. HUD, grid and sound player are optional, so each use checks for null.
 */
#include "flow/LevelData.h"

#include "flow/FlowHooks.h"
#include "flow/GInstance.h"
#include "flow/IIngameHud.h"
#include "flow/IPlacementGrid.h"
#include "flow/IRemovableTool.h"
#include "flow/ISoundPlayer.h"
#include "flow/SpawnBehavior.h"
#include "runtime/Engine.h"
#include "runtime/Log.h"
#include "runtime/audio/AudioSource.h"

namespace quill {

namespace {
// Countdowns add the fixed step length each step; 50 float additions of 0.02 must count as one second, so a
// countdown is reached within a small fraction of a step.
constexpr float kTimeEpsilon = 1e-4f;
}  // namespace

void LevelData::Start() {
  GInstance* gi = GInstance::Get(engine());
  levelAudioSource = GetComponent<qr::AudioSource>();
  sounds = GetComponent<ISoundPlayer>();

  // All slots exist from the start, so a slot index stays valid for the whole level and matches
  // GInstance::IdeasFinished. A negative setting gives no slots.
  Ideas.assign(static_cast<size_t>(std::max<int32_t>(0, IdeasToSpawn)), {});
  IdeasSpawned = 0;
  IdeasActive = 0;
  ideaOutcomes.clear();

  if (gi) {
    LevelData* previous = gi->currentLevelData();
    // Cleanup works on the registered controller, so it has to run before this one takes the
    // place; afterwards it would clean up the new level instead.
    if (previous && previous != this && !previous->IsDestroyed()) gi->Cleanup();
    gi->SetCurrentLevelData(this);
    gi->IdeaCount = IdeasToSpawn;
    gi->IdeasFinished.assign(Ideas.size(), 0);
    gi->ToolsOnFinish.assign(placeables.size(), 0);
  } else {
    qr::Log::Warning("LevelData: there is no game instance; the level's totals go nowhere.");
  }

  ToggleGrid();
  // The level opens paused, but its clock is not stopped by this pause because the second argument
  // is false.
  SetGamePaused(true, false);
  // A tool not enabled at start begins with 0 in stock whatever its startAmmount says.
  for (SPlaceableTool& tool : placeables) tool.currentAmmount = tool.enabledOnStart ? tool.startAmmount : 0;
  removableTools.clear();
  toolsPlaced.assign(placeables.size(), 0);
  toolsRemoved = 0;
  placementsRefused = 0;
}

void LevelData::FixedUpdate() {
  if (levelComplete) return;
  GInstance* gi = GInstance::Get(engine());
  if (!gi || isScoreDisplayed_) return;

  if (IIngameHud* hud = canvas.Get()) {
    // The second number leaves out dead ideas: with 5 spawned, 1 dead and 2 finished the HUD shows
    // 2/4.
    hud->SetIdeaCounterText(std::to_string(IdeasFinished) + "/" + std::to_string(IdeasSpawned - IdeasDied));
    hud->SetScoreText(static_cast<int>(ScorePoints));
    for (size_t i = 0; i < placeables.size(); ++i) hud->UpdateToolAmmount(static_cast<int>(i), placeables[i].currentAmmount);
  }

  const qr::Time& time = engine().time();
  // The clock stops for a time scale of 0 or for timeCountingPaused; gameIsPaused alone does not
  // stop it.
  if (time.TimeScale() != 0 && !timeCountingPaused) PlayTime += time.FixedDeltaTime();

  const bool infoVisible = FlowHooks::isInfoScreenVisible && FlowHooks::isInfoScreenVisible(engine());
  // The level is over once every idea has been released and none is active. A visible info screen
  // holds the end back until it closes.
  if (IdeasSpawned != IdeasToSpawn || IdeasActive > 0 || infoVisible) return;

  gi->PlayTime = PlayTime;

  // The closing info screen appears at most once, and only if at least one idea finished.
  if (levelDoneInfoScreen.infoScreenPrefab && !wasLevelDoneInfoUsed && IdeasFinished > 0 &&
      FlowHooks::showInfoScreen) {
    InfoScreenRequest request;
    request.prefab = levelDoneInfoScreen.infoScreenPrefab;
    if (auto* hud = dynamic_cast<qr::Component*>(canvas.Get())) request.parent = hud->transform();
    // The player may continue after this controller is gone, so the callback holds a Ref and
    // checks it when it runs.
    qr::Ref<LevelData> self(this);
    request.onContinue = [self] {
      if (LevelData* ld = self.Get()) ld->LevelDone();
    };
    request.objectsToHighlight = levelDoneInfoScreen.objectsToHighlight;
    request.mainHighlight = levelDoneInfoScreen.mainHighlight;
    request.highlightLayer = levelDoneInfoScreen.highlightLayer;
    request.normalLayer = levelDoneInfoScreen.normalLayer;
    request.pause = true;
    request.tutorial = false;
    // Marked as used before the hook is called, so later steps go past this block to LevelDone.
    wasLevelDoneInfoUsed = true;
    FlowHooks::showInfoScreen(engine(), request);
    return;
  }
  LevelDone();
}

// Safe to call repeatedly, which the countdown depends on: each call adds one fixed step until the
// wait is over. With a ScoreCanvas there is no countdown; the result replaces the HUD inside the
// level, and isScoreDisplayed_ ends further work.
void LevelData::LevelDone() {
  GInstance* gi = GInstance::Get(engine());
  if (!gi || levelComplete || isScoreDisplayed_) return;
  if (gi->ScoreCanvas) {
    CopyToolsToInstance();
    if (auto* hud = dynamic_cast<qr::Component*>(canvas.Get())) engine().Destroy(hud->gameObject());
    engine().Instantiate(gi->ScoreCanvas);
    isScoreDisplayed_ = true;
    return;
  }
  // With a countdown of 1 and a step of 0.02, fifty calls add up the time and the fifty-first
  // moves on. A countdown of 0 skips this block, and the game-over sound with it.
  if (transitionCountdown < gameoverCountdown - kTimeEpsilon) {
    transitionCountdown += engine().time().FixedDeltaTime();
    if (!gameoverSoundPlaying) {
      gameoverSoundPlaying = true;
      Play("event_game_over");
    }
    return;
  }
  // The stock must be copied first, because without a fade screen TransitionToScore requests the
  // result scene straight away.
  CopyToolsToInstance();
  gi->TransitionToScore();
  // Stops FixedUpdate and LevelDone, so a fade-out lasting several steps is not requested again.
  levelComplete = true;
  transitionCountdown = 0;
  gameoverSoundPlaying = false;
}

void LevelData::CopyToolsToInstance() {
  GInstance* gi = GInstance::Get(engine());
  if (!gi) return;
  // Sized again because placeables may have changed since Start; entry i must stay the stock of
  // tool i.
  gi->ToolsOnFinish.resize(placeables.size(), 0);
  for (size_t i = 0; i < placeables.size(); ++i) gi->ToolsOnFinish[i] = placeables[i].currentAmmount;
}

// ---- pause and build mode -----------------------------------------------------------------------------------

bool LevelData::IsGamePaused() const {
  // The two pauses are kept apart, so lifting the global one leaves the level's own pause as it
  // was.
  GInstance* gi = GInstance::Get(engine());
  return (gi && gi->isPausedGlobal()) || gameIsPaused;
}

void LevelData::SetGamePaused(bool pause, bool pauseTimeCounting) {
  gameIsPaused = pause;
  timeCountingPaused = pause && pauseTimeCounting;
  if (pause) {
    Play("event_game_pause");
  } else {
    StopBuildMode();
    Play("event_game_unpause");
  }
}

void LevelData::TogglePause() {
  // A toggle in either direction lets the clock run again, even if SetGamePaused had stopped it.
  timeCountingPaused = false;
  const bool wasPaused = gameIsPaused;
  gameIsPaused = !wasPaused;
  if (!wasPaused) {
    Play("event_game_pause");
  } else {
    StopBuildMode();
    Play("event_game_unpause");
  }
}

void LevelData::SetBuildMode(bool building) {
  // Set before SetGamePaused: on leaving, an unpause calls StopBuildMode, which must find the flag
  // already cleared or the grid would be toggled twice.
  gameInBuildMode = building;
  if (building) {
    // Remembers the state to return to: a level that was running resumes after building, one that
    // was already paused stays paused.
    gamePauseModeBeforeBuild = IsGamePaused();
    SetGamePaused(true, false);
  } else {
    SetGamePaused(gamePauseModeBeforeBuild, false);
  }
  SetToolsActive(true);
  if (IIngameHud* hud = canvas.Get()) hud->UpdateButtonStates();
  ToggleGrid();
}

void LevelData::StopBuildMode() {
  // Every unpause passes through here, so outside build mode this must do nothing, or the grid
  // would flip each time.
  if (!gameInBuildMode) return;
  gameInBuildMode = false;
  SetBuildMode(EBuildMode::BM_None);
  SetToolsActive(true);
  ToggleGrid();
  if (IIngameHud* hud = canvas.Get()) hud->UpdateButtonStates();
}

void LevelData::SetBuildMode(EBuildMode v) {
  buildMode_ = v;
  if (IIngameHud* hud = canvas.Get()) hud->TriggerToolRemoveFadeScreen();
  if (v == EBuildMode::BM_ToolPlace3) return;
  if (v == EBuildMode::BM_Remove) {
    SetToolsActive(false);
    HighlightRemovable(true);
  } else {
    SetToolsActive(true);
    HighlightRemovable(false);
  }
}

void LevelData::HighlightRemovable(bool shouldHighlight) {
  auto tools = removableTools;  // a highlight may unregister its tool
  for (auto& t : tools)
    if (IRemovableTool* r = t.Get()) r->EnableHighlight(shouldHighlight);
}

void LevelData::ToggleGrid() {
  if (IPlacementGrid* g = grid.Get()) g->ToggleGrid();
}

void LevelData::SetToolsActive(bool value) {
  if (IIngameHud* hud = canvas.Get()) hud->SetToolsActive(value);
}

// ---- progress -----------------------------------------------------------------------------------------------

void LevelData::AddNsbProgress(int val, std::function<void()> callback) {
  // The HUD receives the new total and not the increment: at 2 steps, adding 1 sends 3.
  CurrentNSBProgress += val;
  if (IIngameHud* hud = canvas.Get()) hud->UpdateProgress(CurrentNSBProgress, std::move(callback));
  else if (callback) callback();  // otherwise the step's item would wait for a bar that never comes
}

SProgressBenefits LevelData::GetBenefit(int step) const {
  // Steps count from 1 and entries from 0, so with five entries step 5 reads entry 4, while 0 and
  // 6 give an empty record.
  if (step >= 1 && step <= static_cast<int>(ProgressBenefits.size())) return ProgressBenefits[static_cast<size_t>(step - 1)];
  return {};
}

// ---- ideas, sounds ------------------------------------------------------------------------------------------

void LevelData::FlashIdeaCounter(bool green) {
  IIngameHud* hud = canvas.Get();
  if (!hud) return;
  if (green) hud->OnIdeaSpawned();
  else hud->OnIdeaPerish();
}

void LevelData::Cleanup() {
  // Counts down with an unsigned index: three slots are visited as 2, 1, 0, and an empty list ends
  // the loop at once. Slots are emptied but not removed, so the indices stay valid.
  for (size_t k = Ideas.size(); k-- > 0;) {
    if (qr::GameObject* idea = Ideas[k].Get()) engine().Destroy(idea);
    Ideas[k] = nullptr;
  }
}

int LevelData::SlotOf(const qr::GameObject* idea) const {
  // An empty slot also yields null, so without this check a null idea would match the first empty
  // slot.
  if (!idea) return -1;
  for (size_t k = 0; k < Ideas.size(); ++k)
    if (Ideas[k].Get() == idea) return static_cast<int>(k);
  return -1;
}

void LevelData::Play(const char* soundID) {
  if (ISoundPlayer* s = sounds.Get()) s->PlaySound(soundID, levelAudioSource.Get());
}

void LevelData::OnPlacingSuccess() { Play("ui_place_object"); }
void LevelData::OnPlacingFail() { Play("ui_place_object_fail"); }
void LevelData::OnRemovePlaceable() { Play("ui_remove_object"); }

}  // namespace quill
