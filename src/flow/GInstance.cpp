/*
 * Holds one game instance per engine and routes every scene change through it. A Transition method
 * hands a stored action to FadeOutThen; when the fade-out ends, OnLvlTransition runs that action,
 * and without a fade screen the same work happens at once. Loading a scene raises sceneLoaded, and
 * OnSceneLoaded then puts a new fade screen on that scene's canvas, ready for the next transition.
 * Level completion lives in Scenes and is mirrored to the settings store, which Awake reads back
 * before anything asks for the first unplayed level.
 */
#include "flow/GInstance.h"

#include "flow/FlowHooks.h"
#include "flow/FlowRunReport.h"
#include "flow/IIngameHud.h"
#include "flow/ISoundPlayer.h"
#include "flow/LevelData.h"
#include "flow/SceneTransitionFade.h"
#include "runtime/Engine.h"
#include "runtime/audio/AudioSystem.h"
#include "runtime/GameObject.h"
#include "runtime/Log.h"
#include "runtime/audio/AudioSource.h"
#include "runtime/canvas/Canvas.h"

namespace quill {

GInstance* GInstance::Get() {
  qr::Engine* e = qr::Engine::Current();
  return e ? Get(*e) : nullptr;
}

GInstance* GInstance::Get(qr::Engine& engine) {
  GInstance* gi = engine.GetSingleton<GInstance>();
  // The slot may still hold an instance that is no longer alive, so callers get null in that case
  // and need only one check.
  return qr::Alive(gi) ? gi : nullptr;
}

LevelData* GInstance::LD() {
  GInstance* gi = Get();
  return gi ? gi->currentLevelData() : nullptr;
}

LevelData* GInstance::LD(qr::Engine& engine) {
  GInstance* gi = Get(engine);
  return gi ? gi->currentLevelData() : nullptr;
}

void GInstance::SetCurrentLevelData(LevelData* ld) { currentLevelData_.Reset(ld); }

// ---- lifecycle ----------------------------------------------------------------------------------------------

void GInstance::Awake() {
  GInstance* first = engine().GetSingleton<GInstance>();
  if (qr::Alive(first) && first != this) {
    // A copy in a later scene: the first instance's settings and progress win.
    engine().Destroy(gameObject());
    // Returning here leaves isInstance_ false, so the copy's OnDestroy touches neither the
    // singleton slot nor the first instance's scene listener.
    return;
  }
  engine().SetSingleton<GInstance>(this);
  isInstance_ = true;
  sceneLoadedListener_ = engine().sceneLoaded.AddListener([this](const std::string&) { OnSceneLoaded(); });
  engine().DontDestroyOnLoad(gameObject());

  // The actions capture this and are handed to FadeOutThen by the Transition methods, so they must
  // be set before the first transition is requested.
  nextLvlAction = [this] { NextLevel(); };
  scoreLvlAction = [this] { OpenScoreLevel(); };
  mainMenuLvlAction = [this] { OpenMainMenuLevel(); };
  restartGameAction = [this] { RestartGame(); };
  restartLvlAction = [this] { RestartLevel(); };

  // Here rather than in Start: the main menu decides at its Start whether every level is done.
  ReadProgress();
  FlowRunReport::InstallInto(engine());
}

void GInstance::ReadProgress() {
  qr::Settings& settings = engine().settings();
  for (size_t i = 0; i < Scenes.size(); ++i) {
    const std::string key = LevelKey(static_cast<int>(i));
    // A stored value other than 1 counts as not completed. An entry authored as completed but
    // stored as 0 therefore becomes open again.
    if (settings.HasKey(key)) Scenes[i].SceneCompleted = settings.GetInt(key, 0) == 1;
  }
}

void GInstance::Start() {
  // make_shared runs once per entry, so each level gets its own score record and no two entries
  // share one.
  for (SceneDatas& s : Scenes) s.lastInserted = std::make_shared<SScoreField>();
  // Screen sleep and multi-touch are the window's business; a desktop window has neither to switch.
}

void GInstance::OnDestroy() {
  if (!isInstance_) return;
  engine().sceneLoaded.RemoveListener(sceneLoadedListener_);
  // The slot is cleared only while it still points here, so an instance registered in the meantime
  // is not wiped.
  if (engine().GetSingleton<GInstance>() == this) engine().SetSingleton<GInstance>(nullptr);
}

// ---- global pause -------------------------------------------------------------------------------------------

// Engines without the audio module (bare test engines) have no audio to pause.
void GInstance::SetAudioPaused(bool paused) {
  if (auto* audio = engine().GetSystem<qr::AudioSystem>()) audio->SetPaused(paused);
}

bool GInstance::HasReasonToPause() const { return !engine().IsLandscape() || engine().windowHidden; }

// Acts only when the reason to pause and the flag disagree, so each change is handled once. That
// keeps oldGameSpeed correct: a level running at speed 2 saves 2 when the window is hidden and
// gets 2 back when it returns. Pausing sets the flag and the audio but not the time scale;
// LevelData::IsGamePaused reports the flag to the level.
void GInstance::Update() {
  const bool reason = HasReasonToPause();
  if (!reason && isPausedGlobal_) {
    isPausedGlobal_ = false;
    SetAudioPaused(false);
    engine().time().SetTimeScale(oldGameSpeed);
  } else if (reason && !isPausedGlobal_) {
    isPausedGlobal_ = true;
    oldGameSpeed = engine().time().TimeScale();
    SetAudioPaused(true);
  }
}

// Sets the pause without asking for a reason. Update compares the flag with HasReasonToPause on
// its next run, so a value that disagrees with it lasts only until then.
void GInstance::SetPausedGlobal(bool val) {
  isPausedGlobal_ = val;
  if (val) {
    oldGameSpeed = engine().time().TimeScale();
    SetAudioPaused(true);
  } else {
    SetAudioPaused(false);
    engine().time().SetTimeScale(oldGameSpeed);
  }
}

// ---- scene loads --------------------------------------------------------------------------------------------

void GInstance::OnSceneLoaded() {
  sounds = GetComponent<ISoundPlayer>();
  qr::Engine& e = engine();
  qr::Scene* active = e.activeScene();

  qr::Canvas* canvas = nullptr;
  // A canvas above a HUD in the active scene is preferred. HUDs outside the active scene, or
  // without a canvas above them, are passed over and the search goes on.
  for (IIngameHud* hud : e.FindObjectsOfType<IIngameHud>()) {
    auto* c = dynamic_cast<qr::Component*>(hud);
    if (c && c->gameObject()->scene() == active) {
      canvas = c->gameObject()->GetComponentInParent<qr::Canvas>();
      if (canvas) break;
    }
  }
  // Scenes without a usable HUD, such as a menu, fall back to the first canvas found in the active
  // scene.
  if (!canvas)
    for (qr::Canvas* c : e.FindObjectsOfType<qr::Canvas>())
      if (c->gameObject()->scene() == active) {
        canvas = c;
        break;
      }
  // The root canvas is used so that the fade screen is not confined to a nested canvas.
  sceneCanvas = canvas ? canvas->rootCanvas() : nullptr;
  if (!sceneCanvas) return;
  if (!LvlTransitionFadeScreenPrefab) return;

  qr::GameObject* screen = e.Instantiate(LvlTransitionFadeScreenPrefab, sceneCanvas->transform());
  // FadeOutThen looks up this reference later, so the screen that fades the scene in is also the
  // one that fades it out.
  LvlTransitionFadeScreen = screen;
  if (!screen) return;
  if (auto* fade = screen->GetComponent<SceneTransitionFade>()) fade->StartFadeIn();
}

void GInstance::LoadSceneReset(const std::string& name) {
  // Time scale belongs to the engine, so a speed set in the old scene would otherwise carry over
  // into the new one.
  engine().time().SetTimeScale(1);
  engine().LoadScene(name);
}

// ---- transitions --------------------------------------------------------------------------------------------

void GInstance::PlayTransitionSound(const std::string& soundID) {
  if (ISoundPlayer* s = sounds.Get()) s->PlaySound(soundID, audioSource.Get());
}

bool GInstance::FadeOutThen(const std::function<void()>& action) {
  qr::GameObject* screen = LvlTransitionFadeScreen.Get();
  SceneTransitionFade* fade = screen ? screen->GetComponent<SceneTransitionFade>() : nullptr;
  // Nothing has been registered at this point, so a caller that gets false must do the work
  // itself, and it cannot run twice.
  if (!fade) return false;
  fade->StartFadeOut();
  OnLvlTransition.AddListener(action);
  return true;
}

void GInstance::TransitionResetLVL() {
  PlayTransitionSound("event_reset_level");
  if (!FadeOutThen(restartLvlAction)) RestartLevel();
}

// Progress is wiped only after the fade-out has finished, because ResetAll is part of the stored
// action; without a fade screen it happens immediately.
void GInstance::TransitionResetGame() {
  PlayTransitionSound("event_reset_game");
  if (!FadeOutThen(restartGameAction)) {
    ResetAll();
    OpenMainMenuLevel();
  }
}

void GInstance::TransitionToMainMenu() {
  PlayTransitionSound("event_level_transition");
  if (!FadeOutThen(mainMenuLvlAction)) OpenMainMenuLevel();
}

// Plays no sound of its own: LevelData::LevelDone starts the game-over sound during the countdown
// that precedes this call.
void GInstance::TransitionToScore() {
  if (!FadeOutThen(scoreLvlAction)) OpenScoreLevel();
}

void GInstance::TransitionToNextLVL() {
  PlayTransitionSound("event_level_transition");
  TransitionToNextWithoutSound();
}

void GInstance::TransitionToNextWithoutSound() {
  if (!FadeOutThen(nextLvlAction)) NextLevel();
}

// ---- direct scene changes -----------------------------------------------------------------------------------

void GInstance::NextLevel() { LoadSceneReset(GetFirstUnplayed()); }

// With no level controller or no result scene name it logs an error and stays in the current
// scene, and requestedResultScene_ keeps its earlier value.
void GInstance::OpenScoreLevel() {
  LevelData* ld = currentLevelData();
  if (!ld) {
    qr::Log::Error("LevelData is not Set! is this a GameLevel?");
    return;
  }
  if (ld->ScoreScreenName.empty()) {
    qr::Log::Error("empty score screen scene name!");
    return;
  }
  requestedResultScene_ = ld->ScoreScreenName;
  LoadSceneReset(ld->ScoreScreenName);
  // A headless level run ends with its result: the load still completes in this frame, then the run stops.
  if (engine().headless()) engine().RequestStop("the level requested its result scene '" + ld->ScoreScreenName + "'");
}

void GInstance::OpenMainMenuLevel() {
  // The time scale is reset even when no menu scene is named and nothing gets loaded.
  engine().time().SetTimeScale(1);
  if (!MainMenuSceenName.empty()) engine().LoadScene(MainMenuSceenName);
}

// Completion flags are left alone, so repeating a level costs no progress.
void GInstance::RestartLevel() { LoadSceneReset(engine().ActiveSceneName()); }

void GInstance::RestartGame() {
  ResetAll();
  OpenMainMenuLevel();
}

// ---- level list and progress --------------------------------------------------------------------------------

std::string GInstance::GetFirstUnplayed() const {
  for (const SceneDatas& s : Scenes)
    if (!s.SceneCompleted) return s.SceneName;
  return MainMenuSceenName;
}

// Completes the first open entry in list order, whichever scene is active. With flags 1, 0, 0 it
// sets entry 1 and stores 1 under "Level 1"; when every entry is complete it does nothing. Saving
// at once keeps the step if the run ends abruptly.
void GInstance::SetLastPlayed() {
  for (size_t i = 0; i < Scenes.size(); ++i) {
    if (Scenes[i].SceneCompleted) continue;
    Scenes[i].SceneCompleted = true;
    engine().settings().SetInt(LevelKey(static_cast<int>(i)), 1);
    engine().settings().Save();
    return;
  }
}

// Gives the entry before the first open one, which after SetLastPlayed is the entry just
// completed: flags 1, 1, 0 give 1. An open first entry, a fully completed list and an empty list
// all give 0.
int GInstance::GetCurrentPlayedIndex() const {
  for (size_t i = 0; i < Scenes.size(); ++i)
    if (!Scenes[i].SceneCompleted) return i > 0 ? static_cast<int>(i) - 1 : 0;
  return 0;
}

int GInstance::GetNextIndex(int index) const {
  const int n = static_cast<int>(Scenes.size());
  if (n == 0) return 0;
  // Adding n before the second remainder keeps negative input in range, since % keeps the sign in
  // C++. With three levels, 2 wraps to 0, and -2 becomes -1, then 2.
  return ((index + 1) % n + n) % n;
}

// Index 0 and below wrap to the last level. An empty list gives -1, which GetLevelName answers
// with an empty name.
int GInstance::GetPrevIndex(int index) const {
  if (index <= 0) return static_cast<int>(Scenes.size()) - 1;
  return index - 1;
}

std::string GInstance::GetLevelName(int index) const {
  if (index < 0 || index >= static_cast<int>(Scenes.size())) return {};
  return Scenes[index].SceneName;
}

// With SkipTutorialsOnlyInFirst set, the player's choice counts only while the first listed scene
// is active; otherwise it counts everywhere.
bool GInstance::SkipTutorials() const {
  if (!SkipTutorialsOnlyInFirst) return skipTutorials_;
  return !Scenes.empty() && engine().ActiveSceneName() == Scenes[0].SceneName && skipTutorials_;
}

void GInstance::Cleanup() {
  // The controller destroys its ideas before the handle lets go of it. Afterwards LD() returns
  // null until another level registers.
  if (LevelData* ld = currentLevelData()) {
    ld->Cleanup();
    currentLevelData_.Reset();
  }
}

void GInstance::ResetAll() {
  Cleanup();
  qr::Settings& settings = engine().settings();
  for (size_t i = 0; i < Scenes.size(); ++i) {
    Scenes[i].SceneCompleted = false;
    // Writes 0 instead of removing the key, because ReadProgress falls back to the authored flag
    // when a key is missing, and a level authored as completed would come back as done.
    settings.SetInt(LevelKey(static_cast<int>(i)), 0);
  }
  if (!Scenes.empty()) settings.Save();
  skipTutorials_ = false;
}

// ---- partner links ------------------------------------------------------------------------------------------

void GInstance::OpenLink(const std::string& address) {
  if (address.empty()) {
    qr::Log::Warning("No address set for this partner link.");
    return;
  }
  // The hook is optional; without one the address is only logged.
  if (FlowHooks::openUrl) FlowHooks::openUrl(address);
  else qr::Log::Info("Opening " + address);
}

void GInstance::PrepareOrvaneLinkOpen() { OpenLink(OrvaneUrl); }
void GInstance::PrepareHaldrekLinkOpen() { OpenLink(HaldrekUrl); }
void GInstance::prepareMoskelLinkOpen() { OpenLink(MoskelUrl); }
void GInstance::LogoOrvanePressed() { qr::Log::Error("Links can't be opened on click!"); }
void GInstance::LogoHaldrekPressed() { qr::Log::Error("Links can't be opened on click!"); }
void GInstance::LogoMoskelPressed() { qr::Log::Error("Links can't be opened on click!"); }

}  // namespace quill
