/*
 * Makes the interface's components known to the registry under text names, with their settable
 * fields, value limits and callable operations. RegisterUiTypes is the entry point; it calls
 * RegisterInfoScreens, which also connects the flow code's hooks to InfoScreenBehavior. A limit
 * such as Range or NotNegative belongs to the field named just before it, so moving a field means
 * moving its limit too. The strings are separate from the C++ names: renaming a member does not
 * change them, and changing a string breaks data that uses it.
 */
#include "GameTypes.h"

#include "flow/FlowHooks.h"

#include "runtime/Bindings.h"
#include "runtime/Registry.h"
#include "runtime/animation/Animator.h"
#include "runtime/canvas/Button.h"
#include "runtime/canvas/Canvas.h"
#include "runtime/canvas/Image.h"
#include "runtime/canvas/RectTransform.h"
#include "runtime/canvas/Text.h"
#include "services/SoundBankPlayer.h"
#include "services/SoundPlayerBase.h"
#include "ui/ButtonTextUpdate.h"
#include "ui/IngameCanvas.h"
#include "ui/InfoScreenBehavior.h"
#include "ui/OutlinedText.h"
#include "ui/ProgressBarLayout.h"
#include "ui/ProgressElementController.h"
#include "ui/ScoreDisplay.h"
#include "ui/SettingsNotice.h"
#include "ui/ShowInfoScreen.h"
#include "ui/ShowInfoScreenOnObjectClick.h"
#include "ui/ShowTutorialScreens.h"
#include "ui/ToggleButtonGraphics.h"
#include "ui/ToolButtonController.h"
#include "ui/ToolExplanation.h"

namespace quill {

namespace {

// Besides adding types to r, this fills two FlowHooks entries, so it has an effect outside the
// registry.
void RegisterInfoScreens(qr::Registry& r) {
  // ToolInfoScreenData is the placement folder's record (its tools own their explanations).

  using I = InfoScreenBehavior;
  r.Component<I>("InfoScreenBehavior")
      .Field("UsePreviosNextBtnsForTutorial", &I::UsePreviosNextBtnsForTutorial)
      .Field("TutorialBtnPanel", &I::TutorialBtnPanel)
      .Field("InfoBtnPanel", &I::InfoBtnPanel)
      .Field("InfoBubbleTop", &I::InfoBubbleTop)
      .Field("InfoContinueTextTop", &I::InfoContinueTextTop)
      .Field("InfoBubbleBottom", &I::InfoBubbleBottom)
      .Field("InfoContinueTextBottom", &I::InfoContinueTextBottom)
      .Field("ForegroundCanvas", &I::ForegroundCanvas)
      .Field("talkDuration", &I::talkDuration)
      .NotNegative()
      .Field("InfoScreenSound", &I::InfoScreenSound)
      .Field("ClickInfoSound", &I::ClickInfoSound)
      .Field("placeBubbleAtAvatar", &I::placeBubbleAtAvatar)
      .Field("BubbleTail", &I::BubbleTail)
      .Field("liftAvatar", &I::liftAvatar)
      .Operation("OnInfoPressed", &I::OnInfoPressed)
      .Operation("OnBackPressed", &I::OnBackPressed)
      .Operation("OnSkipTutorialPressed", &I::OnSkipTutorialPressed);

  using S = ShowInfoScreen;
  // wasTriggered, isShownAsTutorial and infoScreen are not offered, as the opener changes them
  // itself while it runs. ResetInfoScreen is left out too: it is the close action given to the
  // screen, and calling it with the screen still open would drop the handle and continue the chain
  // early.
  r.Component<S>("ShowInfoScreen")
      .Field("InfoScreenPrefab", &S::InfoScreenPrefab)
      .Field("ToHighlight", &S::ToHighlight)
      .Field("IsTriggerBased", &S::IsTriggerBased)
      .Field("IsTriggeredAsTutorialScreen", &S::IsTriggeredAsTutorialScreen)
      .Field("PauseGameOnActivation", &S::PauseGameOnActivation)
      .Field("NormalLayer", &S::NormalLayer)
      .Field("HighlightLayer", &S::HighlightLayer)
      .Field("NextTutorialScreen", &S::NextTutorialScreen)
      .Field("IsFirstTutorialScreen", &S::IsFirstTutorialScreen)
      .Operation("SpawnInfoScreen", &S::SpawnInfoScreen)
      .Operation("SpawnAsTutorial", &S::SpawnAsTutorial);

  using C = ShowInfoScreenOnObjectClick;
  // Both operations share one flag: after IgnoreNextPointer the next OnObjectClicked does nothing
  // but clear it, whether it comes from a press or a binding.
  r.Component<C>("ShowInfoScreenOnObjectClick")
      .Field("infoScreenPrefab", &C::infoScreenPrefab)
      .Field("objectsToHighlight", &C::objectsToHighlight)
      .Field("mainHighlight", &C::mainHighlight)
      .Field("normalLayer", &C::normalLayer)
      .Field("highlightLayer", &C::highlightLayer)
      .Operation("IgnoreNextPointer", &C::IgnoreNextPointer)
      .Operation("OnObjectClicked", &C::OnObjectClicked);

  using P = SInfoScreenConstructionData;
  // A record is plain data held inside a component, here one entry of tutorialScreens; it is not a
  // component with a Start or Update of its own.
  r.Record<P>("SInfoScreenConstructionData")
      .Field("InfoScreenPrefab", &P::InfoScreenPrefab)
      .Field("MainHighlight", &P::MainHighlight)
      .Field("ToHighlight", &P::ToHighlight);
  using T = ShowTutorialScreens;
  // JumpToIndex has a lower limit only, because it depends on how many pages a sequence has;
  // SpawnInfoScreen checks the index against tutorialScreens and shows nothing when it is too
  // large. currentScreenIndex is not a field, so a sequence begins at index 0.
  r.Component<T>("ShowTutorialScreens")
      .Field("useNavigationButtonsOnTutorial", &T::useNavigationButtonsOnTutorial)
      .Field("spawnOnLevelStart", &T::spawnOnLevelStart)
      .Field("ignoreSkipTutorial", &T::ignoreSkipTutorial)
      .Field("spawnOnTransitionEndEvent", &T::spawnOnTransitionEndEvent)
      .Field("NormalLayer", &T::NormalLayer)
      .Field("HighlightLayer", &T::HighlightLayer)
      .Field("JumpToIndexOnSkip", &T::JumpToIndexOnSkip)
      .Field("JumpToIndex", &T::JumpToIndex)
      .NotNegative()
      .Field("isTutorialScreen", &T::isTutorialScreen)
      .Field("tutorialScreens", &T::tutorialScreens)
      .Field("openOnHelpButton", &T::openOnHelpButton)
      .Operation("SpawnInfoScreen", &T::SpawnInfoScreen)
      .Operation("Next", &T::Next)
      .Operation("Previous", &T::Previous)
      .Operation("OnSkipPressed", &T::OnSkipPressed)
      .Operation("OnOpenTutorialsPressed", &T::OnOpenTutorialsPressed)
      .Operation("ResetInfoScreen", &T::ResetInfoScreen);
  r.Component<SortLayerSkipButton>("SortLayerSkipButton").Field("btnCanvas", &SortLayerSkipButton::btnCanvas);

  // The range 0 to 3 fits the limit of four toolBtnRefs on the HUD below. A HUD may list fewer, so
  // ToolExplanation::Start checks the index again.
  r.Component<ToolExplanation>("ToolExplanation")
      .Field("toolIndex", &ToolExplanation::toolIndex)
      .Range(0, 3)
      .Field("explanation", &ToolExplanation::explanation);

  // Game flow asks for info screens through its hooks: it sits below the interface and cannot name it.
  FlowHooks::isInfoScreenVisible = [](qr::Engine& engine) { return InfoScreenBehavior::isInfoScreenVisible(engine); };
  // The hook returns nothing, so the requester learns the outcome only from its callbacks. When
  // Show gives no screen, onContinue runs at once, inside this call, and the requester must be
  // ready for that.
  FlowHooks::showInfoScreen = [](qr::Engine& engine, const InfoScreenRequest& q) {
    InfoScreenBehavior* screen =
        InfoScreenBehavior::Show(engine, q.prefab, q.parent, q.onBack, q.onContinue, &q.objectsToHighlight,
                                 q.mainHighlight.Get(), q.highlightLayer, q.normalLayer, q.pause, q.tutorial);
    // A template that cannot be shown must not hold the level end back for ever.
    if (!screen && q.onContinue) q.onContinue();
  };
}

}  // namespace

// RegisterInfoScreens has internal linkage and is called only here, so the flow hooks are
// connected as part of this call.
void RegisterUiTypes(qr::Registry& r) {
  RegisterInfoScreens(r);

  r.Component<OutlinedText>("OutlinedText")
      .Field("MainText", &OutlinedText::MainText)
      .Field("Outline", &OutlinedText::Outline)
      .Field("_text", &OutlinedText::_text)
      .Field("OutlineColor", &OutlinedText::OutlineColor)
      .Operation("SetText", &OutlinedText::SetText);

  r.Component<ToggleButtonGraphics>("ToggleButtonGraphics")
      .Field("ActiveNormal", &ToggleButtonGraphics::ActiveNormal)
      .Field("ActiveHovered", &ToggleButtonGraphics::ActiveHovered)
      .Field("ActivePressed", &ToggleButtonGraphics::ActivePressed)
      .Field("ActiveDisabled", &ToggleButtonGraphics::ActiveDisabled)
      .Field("InActiveNormal", &ToggleButtonGraphics::InActiveNormal)
      .Field("InActiveHovered", &ToggleButtonGraphics::InActiveHovered)
      .Field("InActivePressed", &ToggleButtonGraphics::InActivePressed)
      .Field("InActiveDisabled", &ToggleButtonGraphics::InActiveDisabled);

  r.Component<ButtonTextUpdate>("ButtonTextUpdate")
      .Field("ButtonElement", &ButtonTextUpdate::ButtonElement)
      .Field("OutlinedTextElement", &ButtonTextUpdate::OutlinedTextElement)
      .Field("DisabledColor", &ButtonTextUpdate::DisabledColor);

  // Start overwrites the label, with an empty text when there is no notice, so text authored there
  // does not stay.
  r.Component<SettingsNotice>("SettingsNotice").Field("label", &SettingsNotice::label);

  // currentValue and targetValue are not fields: both start at 0, and a score comes in through
  // SetScore, which also restarts the clock that the count depends on.
  r.Component<ScoreDisplay>("ScoreDisplay")
      .Field("text", &ScoreDisplay::text)
      .Field("upcountPerSecond", &ScoreDisplay::upcountPerSecond)
      .Operation("SetScore", &ScoreDisplay::SetScore);

  // The item limits cap the lists at four tool buttons and five progress elements and allow empty
  // ones. Four buttons means indices 0 to 3, the same range ToolExplanation accepts, so those two
  // limits have to change together.
  r.Component<IngameCanvas>("IngameCanvas")
      .Field("ScoreTextElement", &IngameCanvas::ScoreTextElement)
      .Field("IdeaCounterTextElement", &IngameCanvas::IdeaCounterTextElement)
      .Field("canvas", &IngameCanvas::canvas)
      .Field("playBtnGraphics", &IngameCanvas::playBtnGraphics)
      .Field("playImage", &IngameCanvas::playImage)
      .Field("playButton", &IngameCanvas::playButton)
      .Field("FastBtn", &IngameCanvas::FastBtn)
      .Field("HelpButton", &IngameCanvas::HelpButton)
      .Field("HelpButtonImage", &IngameCanvas::HelpButtonImage)
      .Field("RemoveToolBtn", &IngameCanvas::RemoveToolBtn)
      .Field("RemoveToolObj", &IngameCanvas::RemoveToolObj)
      .Field("RemoveToolFadeScreen", &IngameCanvas::RemoveToolFadeScreen)
      .Field("resetGamePanel", &IngameCanvas::resetGamePanel)
      .Field("soundBank", &IngameCanvas::soundBank)
      .Field("soundPlayerBase", &IngameCanvas::soundPlayerBase)
      .Field("progressFillSoundID", &IngameCanvas::progressFillSoundID)
      .Field("progressCompleteSoundID", &IngameCanvas::progressCompleteSoundID)
      .Field("toolBtnRefs", &IngameCanvas::toolBtnRefs)
      .Items(0, 4)
      .Field("progressElementRefs", &IngameCanvas::progressElementRefs)
      .Items(0, 5)
      .Field("removeToolInfoScreen", &IngameCanvas::removeToolInfoScreen)
      .Operation("OnPlayClicked", &IngameCanvas::OnPlayClicked)
      .Operation("OnPlayFastClicked", &IngameCanvas::OnPlayFastClicked)
      .Operation("OnRemoveClicked", &IngameCanvas::OnRemoveClicked)
      .Operation("OnOpenResetPanel", &IngameCanvas::OnOpenResetPanel)
      .Operation("EnableHelpBtn", &IngameCanvas::EnableHelpBtn)
      .Operation("UpdateButtonStates", &IngameCanvas::UpdateButtonStates)
      .Operation("EnableToolBtnRefs", &IngameCanvas::EnableToolBtnRefs)
      .Operation("SetToolsActive", &IngameCanvas::SetToolsActive)
      .Operation("TriggerToolRemoveFadeScreen", &IngameCanvas::TriggerToolRemoveFadeScreen)
      .Operation("OnProgressCompleted", &IngameCanvas::OnProgressCompleted);

  using P = ProgressElementController;
  // progressValue is a property, so setting it goes through SetProgressValue with its clamping and
  // image update instead of writing ProgressValue directly. fillSpeed must be above 0, since a
  // fill that does not move would not reach full and actions waiting in RunWhenFull would not run.
  // At 0.2 a whole element takes 5 s, at the upper limit of 1000 it takes 0.001 s.
  r.Component<P>("ProgressElementController")
      .Field("ScalerElement", &P::ScalerElement)
      .Property("progressValue", &P::SetProgressValue)
      .Range(0, 1)
      .Field("fillOverTime", &P::fillOverTime)
      .Field("fillSpeed", &P::fillSpeed)
      .Positive()
      .AtMost(1000);
  r.Component<ProgressBarLayout>("ProgressBarLayout")
      .Field("fitToLevel", &ProgressBarLayout::fitToLevel)
      .Field("firstElementX", &ProgressBarLayout::firstElementX)
      .Range(-10000, 10000)
      .Field("spacing", &ProgressBarLayout::spacing)
      .Range(-10000, 10000)
      .Field("endPadding", &ProgressBarLayout::endPadding)
      .Range(-10000, 10000);

  // toolAmount goes through SetToolAmount, so label, picture and clickability change along with
  // the number. toolIndex is not offered: it stays -1 until the HUD assigns it, and until then
  // HasTool is false and SetToolAmount keeps the button disabled.
  r.Component<ToolButtonController>("ToolButtonController")
      .Field("TitleElement", &ToolButtonController::TitleElement)
      .Field("AmountElement", &ToolButtonController::AmountElement)
      .Field("ToolTitle", &ToolButtonController::ToolTitle)
      .Field("btnImage", &ToolButtonController::btnImage)
      .Property("toolAmount", &ToolButtonController::SetToolAmount)
      .Operation("SetEnabledImage", &ToolButtonController::SetEnabledImage)
      .Operation("SetDisabled", &ToolButtonController::SetDisabled)
      .Operation("PlayIncreaseAnimation", &ToolButtonController::PlayIncreaseAnimation);
}

}  // namespace quill
