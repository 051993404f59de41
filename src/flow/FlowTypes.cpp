/*
 * Describes the flow types to the runtime's registry, giving each listed member a text name.
 * RegisterFlowTypes is the way in and runs four helpers in turn: enums and plain records first,
 * then the game instance, the level controller, and last the fade and spawning components. In a
 * component, Field ties a name to a data member, Property to a setter and Operation to a method,
 * while calls such as Range or Positive limit the field named just before them.
 */
#include "GameTypes.h"

#include "flow/GInstance.h"
#include "flow/LevelData.h"
#include "flow/LevelTypes.h"
#include "flow/SceneDatas.h"
#include "flow/SceneTransitionFade.h"
#include "flow/SelectableSortingLayer.h"
#include "flow/SpawnBehavior.h"
#include "flow/Spawner.h"
#include "runtime/Bindings.h"
#include "runtime/Registry.h"
#include "runtime/animation/SkeletonAnimation.h"
#include "runtime/audio/AudioListener.h"
#include "runtime/audio/AudioSource.h"
#include "flow/IIngameHud.h"
#include "flow/ISoundPlayer.h"
#include "flow/IPlacementGrid.h"

namespace quill {

namespace {

// The compiler checks only half of each entry: renaming a member breaks the build until its
// pointer is corrected, but a mistyped string compiles and simply registers a different name.
void RegisterRecords(qr::Registry& r) {
  r.Enum<EToolIndex>("EToolIndex", {{"ResearchTool", EToolIndex::ResearchTool},
                                    {"DevelopTool", EToolIndex::DevelopTool},
                                    {"NetworkTool", EToolIndex::NetworkTool},
                                    {"AdvertiseTool", EToolIndex::AdvertiseTool}});
  // The four BM_ToolPlace modes match the names of EToolIndex in number. Both lists are written by
  // hand, so a value added to either enum has no name in the registry until a pair for it is added
  // here too.
  r.Enum<EBuildMode>("EBuildMode", {{"BM_None", EBuildMode::BM_None},
                                    {"BM_Remove", EBuildMode::BM_Remove},
                                    {"BM_ToolPlace0", EBuildMode::BM_ToolPlace0},
                                    {"BM_ToolPlace1", EBuildMode::BM_ToolPlace1},
                                    {"BM_ToolPlace2", EBuildMode::BM_ToolPlace2},
                                    {"BM_ToolPlace3", EBuildMode::BM_ToolPlace3}});
  r.Enum<SpawnType>("SpawnType", {{"None", SpawnType::None},
                                  {"SpawnAtPoint", SpawnType::SpawnAtPoint},
                                  {"SpawnInArea", SpawnType::SpawnInArea}});
  r.Enum<SelectableSortingLayer>("SelectableSortingLayer", {{"Default", SelectableSortingLayer::Default},
                                                            {"GameInfoLayer", SelectableSortingLayer::GameInfoLayer}});

  r.Record<SScoreField>("SScoreField")
      .Field("ID", &SScoreField::ID)
      .Field("Placing", &SScoreField::Placing)
      .Field("Name", &SScoreField::Name)
      .Field("Score", &SScoreField::Score);
  r.Record<SceneDatas>("SceneDatas")
      .Field("SceneName", &SceneDatas::SceneName)
      .Field("SceneCompleted", &SceneDatas::SceneCompleted)
      .Field("lastInserted", &SceneDatas::lastInserted)
      .Field("scores", &SceneDatas::scores);

  // The spelling Ammount is part of the registered names here and in the next two records.
  // Correcting it in a string changes the name the field is registered under, even if the member
  // keeps its own.
  r.Record<SPlaceableTool>("SPlaceableTool")
      .Field("prefab", &SPlaceableTool::prefab)
      .Field("uiSpriteEnabled", &SPlaceableTool::uiSpriteEnabled)
      .Field("uiSpriteDisabled", &SPlaceableTool::uiSpriteDisabled)
      .Field("enabledOnStart", &SPlaceableTool::enabledOnStart)
      .Field("startAmmount", &SPlaceableTool::startAmmount)
      .Field("currentAmmount", &SPlaceableTool::currentAmmount);
  r.Record<SToolAmmount>("SToolAmmount").Field("ToolType", &SToolAmmount::ToolType).Field("Ammount", &SToolAmmount::Ammount);
  r.Record<SProgressBenefits>("SProgressBenefits")
      .Field("ObjectsToActivate", &SProgressBenefits::ObjectsToActivate)
      .Field("ToolAmmounts", &SProgressBenefits::ToolAmmounts);
  // Covers the part of an InfoScreenRequest that a level can author: the template, the objects to
  // highlight and the two layers. The request's parent, callbacks, pause and tutorial flags have
  // no counterpart among these fields.
  r.Record<LevelDoneInfoScreenData>("LevelDoneInfoScreenData")
      .Field("infoScreenPrefab", &LevelDoneInfoScreenData::infoScreenPrefab)
      .Field("objectsToHighlight", &LevelDoneInfoScreenData::objectsToHighlight)
      .Field("mainHighlight", &LevelDoneInfoScreenData::mainHighlight)
      .Field("normalLayer", &LevelDoneInfoScreenData::normalLayer)
      .Field("highlightLayer", &LevelDoneInfoScreenData::highlightLayer);
}

// SetSkipTutorials is registered twice, as the setter behind the SkipTutorials property and as an
// operation, so setting the property runs the same code as calling the operation. A change to that
// method therefore affects both ways in.
void RegisterGInstance(qr::Registry& r) {
  using G = GInstance;
  // A limit belongs to the field above it, so a new field must go after the limit, not between the
  // two. Put between PointsPerUnusedTime and its NotNegative, it would take over that check and
  // leave PointsPerUnusedTime without one. UnusedTimeFragmentSize asks for Positive, which shuts
  // out zero as well.
  r.Component<G>("GInstance")
      .Order(-100)  // before the level controller and the menus that read it in their Start
      .Field("MainMenuSceenName", &G::MainMenuSceenName)
      .Field("ScoreCanvas", &G::ScoreCanvas)
      .Field("Scenes", &G::Scenes)
      .Property("SkipTutorials", &G::SetSkipTutorials)
      .Field("SkipTutorialsOnlyInFirst", &G::SkipTutorialsOnlyInFirst)
      .Field("PointsPerUnusedTool", &G::PointsPerUnusedTool)
      .NotNegative()
      .Field("PointsPerUnusedTime", &G::PointsPerUnusedTime)
      .NotNegative()
      .Field("UnusedTimeFragmentSize", &G::UnusedTimeFragmentSize)
      .Positive()
      .Field("MaxTimeToGetTimePoints", &G::MaxTimeToGetTimePoints)
      .NotNegative()
      .Field("LvlTransitionFadeScreenPrefab", &G::LvlTransitionFadeScreenPrefab)
      .Field("audioSource", &G::audioSource)
      .Field("OrvaneUrl", &G::OrvaneUrl)
      .Field("HaldrekUrl", &G::HaldrekUrl)
      .Field("MoskelUrl", &G::MoskelUrl)
      .Field("PlayerName", &G::PlayerName)
      .Field("ResetOnFinishAll", &G::ResetOnFinishAll)
      .Field("EventNameMaxLength", &G::EventNameMaxLength)
      .Range(0, 1000)
      .Field("EventName", &G::EventName)
      .Field("TutorialTime", &G::TutorialTime)
      .NotNegative()
      .Field("ScorePoints", &G::ScorePoints)
      .Field("ScoreNormalColor", &G::ScoreNormalColor)
      .Field("ScoreHighlightColor", &G::ScoreHighlightColor)
      .Field("bank", &G::bank)
      .Field("audioListener", &G::audioListener)
      .Operation("SetPausedGlobal", &G::SetPausedGlobal)
      .Operation("SetSkipTutorials", &G::SetSkipTutorials)
      .Operation("Cleanup", &G::Cleanup)
      .Operation("ResetAll", &G::ResetAll)
      .Operation("TransitionResetLVL", &G::TransitionResetLVL)
      .Operation("TransitionResetGame", &G::TransitionResetGame)
      .Operation("TransitionToMainMenu", &G::TransitionToMainMenu)
      .Operation("TransitionToScore", &G::TransitionToScore)
      .Operation("TransitionToNextLVL", &G::TransitionToNextLVL)
      .Operation("TransitionToNextWithoutSound", &G::TransitionToNextWithoutSound)
      .Operation("NextLevel", &G::NextLevel)
      .Operation("OpenScoreLevel", &G::OpenScoreLevel)
      .Operation("OpenMainMenuLevel", &G::OpenMainMenuLevel)
      .Operation("RestartLevel", &G::RestartLevel)
      .Operation("RestartGame", &G::RestartGame)
      .Operation("SetLastPlayed", &G::SetLastPlayed)
      .Operation("PrepareOrvaneLinkOpen", &G::PrepareOrvaneLinkOpen)
      .Operation("PrepareHaldrekLinkOpen", &G::PrepareHaldrekLinkOpen)
      .Operation("prepareMoskelLinkOpen", &G::prepareMoskelLinkOpen)
      .Operation("LogoOrvanePressed", &G::LogoOrvanePressed)
      .Operation("LogoHaldrekPressed", &G::LogoHaldrekPressed)
      .Operation("LogoMoskelPressed", &G::LogoMoskelPressed);
}

// Of the idea counts that FlowRunReport reads from the controller, only IdeasToSpawn has a field
// here. Running counts such as IdeasSpawned and IdeasDied stay unregistered.
void RegisterLevelData(qr::Registry& r) {
  using L = LevelData;
  // Limits can be stacked: Positive and AtMost(100) both apply to GameSpeedScaleFast, so 0 and 101
  // are refused while 2.5 passes. The cast on SetBuildMode picks the overload that takes a bool,
  // since the bare name of an overloaded method does not say which one is meant.
  r.Component<L>("LevelData")
      .Order(-50)  // registers with the game instance before the spawner and the HUD start
      .Field("IdeasToSpawn", &L::IdeasToSpawn)
      .Range(0, 100000)
      .Field("GameSpeedScaleFast", &L::GameSpeedScaleFast)
      .Positive()
      .AtMost(100)
      .Field("canvas", &L::canvas)
      .Field("spawner", &L::spawner)
      .Field("gameoverCountdown", &L::gameoverCountdown)
      .NotNegative()
      .Field("ShowProgressInfoScreensOnPickup", &L::ShowProgressInfoScreensOnPickup)
      .Field("ProgressBenefits", &L::ProgressBenefits)
      .Field("placeables", &L::placeables)
      .Field("grid", &L::grid)
      .Field("HighscoreSpeechBubbleText", &L::HighscoreSpeechBubbleText)
      .Field("levelDoneInfoScreen", &L::levelDoneInfoScreen)
      .Field("ScoreScreenName", &L::ScoreScreenName)
      .Operation("TogglePause", &L::TogglePause)
      .Operation("StopBuildMode", &L::StopBuildMode)
      .Operation("SetBuildMode", static_cast<void (L::*)(bool)>(&L::SetBuildMode))
      .Operation("SetToolsActive", &L::SetToolsActive)
      .Operation("FlashIdeaCounter", &L::FlashIdeaCounter)
      .Operation("OnPlacingSuccess", &L::OnPlacingSuccess)
      .Operation("OnPlacingFail", &L::OnPlacingFail)
      .Operation("OnRemovePlaceable", &L::OnRemovePlaceable)
      .Operation("Cleanup", &L::Cleanup);
}

// None of these three components sets an Order, while the level controller's -50 is meant to put
// it ahead of the spawner. Giving Spawner an order below -50 would turn that sequence round.
void RegisterFadeAndSpawner(qr::Registry& r) {
  r.Component<SceneTransitionFade>("SceneTransitionFade")
      .Field("useUnscaledForFadeIn", &SceneTransitionFade::useUnscaledForFadeIn)
      .Field("FadeTime", &SceneTransitionFade::FadeTime)
      .Range(0, 60)
      .Field("prefsParam", &SceneTransitionFade::prefsParam)
      .Operation("StartFadeOut", &SceneTransitionFade::StartFadeOut)
      .Operation("StartFadeIn", &SceneTransitionFade::StartFadeIn);
  r.Component<Spawner>("Spawner")
      .Field("prefabToSpawn", &Spawner::prefabToSpawn)
      .Field("wayToSpawn", &Spawner::wayToSpawn)
      .Field("spawnAt", &Spawner::spawnAt)
      .Field("spawnInArea", &Spawner::spawnInArea);
  // A spawnWaitTime of -1 or 3601 falls outside the range, whereas the fields of Spawner above
  // carry no limit.
  r.Component<SpawnBehavior>("SpawnBehavior")
      .Field("spawnWaitTime", &SpawnBehavior::spawnWaitTime)
      .Range(0, 3600)
      .Field("ignoreCollisionsBetweenSpawned", &SpawnBehavior::ignoreCollisionsBetweenSpawned)
      .Field("avatarAnimation", &SpawnBehavior::avatarAnimation)
      .Operation("SetTalkingAnimation", &SpawnBehavior::SetTalkingAnimation);
}

}  // namespace

// The helpers sit in the unnamed namespace and cannot be called from other source files, so a
// helper written for a new flow type has no effect until it is called here.
void RegisterFlowTypes(qr::Registry& r) {
  RegisterRecords(r);
  RegisterGInstance(r);
  RegisterLevelData(r);
  RegisterFadeAndSpawner(r);
}

}  // namespace quill
