#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "flow/SceneDatas.h"
#include "runtime/Component.h"
#include "runtime/Event.h"
#include "runtime/Handle.h"
#include "runtime/Math.h"
#include "runtime/Template.h"

namespace qr {
class AudioListener;
class AudioSource;
class Canvas;
class Engine;
class GameObject;
}  // namespace qr

namespace quill {

class ISoundPlayer;
class LevelData;

// The game instance: lives for the whole run, created in the first scene and kept across scene loads. Holds the
// level list and progress, the level controller of the running level, the totals of the last finished level, the
// scoring settings and the global pause, and owns every scene change (optionally wrapped in a fade).
//
// One per engine: the instance sits in the engine's singleton slot, so every test engine starts without one.
// Get() and LD() read the current engine (qr::Engine::Current()); the overloads taking an engine read that one.
//
// Progress kept across launches: completing a level writes 1 under "Level <index>" in the settings store. When the
// instance is created (before any Start of its scene, so before the main menu's own checks) it reads those keys
// back: a key that exists decides the entry's completion, a missing key keeps the authored flag. ResetAll writes 0
// under every level's key and saves, so a reset survives the next launch too.
class GInstance : public qr::Component {
 public:
  static GInstance* Get();
  static GInstance* Get(qr::Engine& engine);
  // The level controller of the running (or last finished) level; none without an instance. Stays readable after
  // its scene is gone, until the next level registers.
  static LevelData* LD();
  static LevelData* LD(qr::Engine& engine);
  static bool IsPrefabInstance(const qr::GameObject* obj) { return false; }
  // The settings-store key of level `index`.
  static std::string LevelKey(int index) { return "Level " + std::to_string(index); }

  // ---- settings ----
  std::string MainMenuSceenName;
  qr::TemplateRef ScoreCanvas;  // set: the level end shows this result canvas inside the level
  std::vector<SceneDatas> Scenes;
  bool SkipTutorialsOnlyInFirst = true;
  int32_t PointsPerUnusedTool = 25;
  int32_t PointsPerUnusedTime = 5;
  float UnusedTimeFragmentSize = 5;    // seconds
  float MaxTimeToGetTimePoints = 300;  // seconds
  qr::TemplateRef LvlTransitionFadeScreenPrefab;
  qr::Ref<qr::AudioSource> audioSource;  // where transition sounds play
  std::string OrvaneUrl, HaldrekUrl, MoskelUrl;  // the partner pages
  // Authored but read by no logic.
  bool ResetOnFinishAll = false;
  int32_t EventNameMaxLength = 16;
  std::string EventName = "Default";
  float TutorialTime = 0;
  int32_t ScorePoints = 0;
  qr::Color ScoreNormalColor = qr::Color::White();
  qr::Color ScoreHighlightColor = qr::Color::White();
  qr::Ref<ISoundPlayer> bank;
  qr::Ref<qr::AudioListener> audioListener;

  // ---- level totals (filled by the level controller and the ideas, read by the result screen) ----
  std::vector<int32_t> IdeasFinished;  // finish points by spawn slot; 0 = not finished
  std::vector<int32_t> ToolsOnFinish;  // stock left at the level end, by tool index
  float PlayTime = 0;                  // seconds
  int32_t IdeaCount = 0;               // set by the level controller; nothing reads it
  std::string PlayerName;

  // ---- one-shot events: listeners are removed after each raise ----
  qr::Event<> OnLvlTransitionEnd;  // a fade-in has finished
  qr::Event<> OnLvlTransition;     // a fade-out has finished

  // ---- state ----
  qr::Ref<qr::GameObject> LvlTransitionFadeScreen;
  qr::Ref<qr::Canvas> sceneCanvas;
  std::function<void()> nextLvlAction, scoreLvlAction, mainMenuLvlAction, restartGameAction, restartLvlAction;
  qr::Ref<ISoundPlayer> sounds;
  float oldGameSpeed = 1;

  // ---- properties ----
  LevelData* currentLevelData() const { return currentLevelData_.Get(); }
  void SetCurrentLevelData(LevelData* ld);
  bool SkipTutorials() const;
  void SetSkipTutorials(bool value) { skipTutorials_ = value; }
  bool isPausedGlobal() const { return isPausedGlobal_; }

  // ---- operations ----
  void SetPausedGlobal(bool val);
  bool HasReasonToPause() const;
  void SetAudioPaused(bool paused);
  void Cleanup();
  void ResetAll();

  void TransitionResetLVL();
  void TransitionResetGame();
  void TransitionToMainMenu();
  void TransitionToScore();
  void TransitionToNextLVL();
  void TransitionToNextWithoutSound();

  void NextLevel();
  void OpenScoreLevel();
  void OpenMainMenuLevel();
  void RestartLevel();
  void RestartGame();

  void SetLastPlayed();
  std::string GetFirstUnplayed() const;
  int GetCurrentPlayedIndex() const;
  int GetNextIndex(int index) const;
  int GetPrevIndex(int index) const;
  std::string GetLevelName(int index) const;

  void PrepareOrvaneLinkOpen();
  void PrepareHaldrekLinkOpen();
  void prepareMoskelLinkOpen();
  void LogoOrvanePressed();
  void LogoHaldrekPressed();
  void LogoMoskelPressed();

  // The result scene last requested by OpenScoreLevel (empty until then); part of the run report.
  const std::string& requestedResultScene() const { return requestedResultScene_; }

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void OnSceneLoaded();
  void ReadProgress();
  void PlayTransitionSound(const std::string& soundID);
  // Fades out and runs `action` when the cover is complete; false when the scene has no fade screen.
  bool FadeOutThen(const std::function<void()>& action);
  void LoadSceneReset(const std::string& name);
  void OpenLink(const std::string& address);

  qr::Keep<LevelData> currentLevelData_;
  bool skipTutorials_ = false;
  bool isPausedGlobal_ = false;
  bool isInstance_ = false;
  int sceneLoadedListener_ = 0;
  std::string requestedResultScene_;
};

}  // namespace quill
