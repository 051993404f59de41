#pragma once

#include <functional>
#include <string>
#include <vector>

#include "flow/SelectableSortingLayer.h"
#include "runtime/Component.h"
#include "runtime/GameObject.h"
#include "runtime/Handle.h"
#include "runtime/Template.h"

namespace qr {
class AudioSource;
class Canvas;
class Engine;
class RectTransform;
class Transform;
}  // namespace qr

namespace quill {

class SoundBankPlayer;
struct ToolInfoScreenData;

// An info screen: the level's avatar explains one thing in a speech bubble, with a continue button (or the
// tutorial's back / next / skip buttons). One component on the root of each info-screen template; the template is
// instantiated per showing (only through Show) and destroyed when a button closes it.
//
// While a screen is open the game is paused (when the opener asked for it), everything is dimmed, the chosen
// objects are lifted onto the "GameInfoLayer" above the dimming (visible, not clickable), the avatar talks for
// `talkDuration` seconds of real time and the HUD's help button is off. Closing puts the objects back on their
// layer, restores the pause state from before the screen, runs the opener's action and plays `ClickInfoSound`.
// Screens opened one from another's action (a chain) all restore the state from before the chain: the closing
// screen leaves the registry and restores the pause before its action runs.
//
// The registry of open screens belongs to the engine. The level controller holds the level end back while any is
// open (isInfoScreenVisible), and so does drag-and-drop placement while a tool follows the pointer.
class InfoScreenBehavior : public qr::Component {
 public:
  // ---- settings ----
  bool UsePreviosNextBtnsForTutorial = false;  // a tutorial screen shows TutorialBtnPanel instead of InfoBtnPanel
  qr::Ref<qr::GameObject> TutorialBtnPanel;
  qr::Ref<qr::GameObject> InfoBtnPanel;
  qr::Ref<qr::GameObject> InfoBubbleTop;
  qr::Ref<qr::GameObject> InfoContinueTextTop;
  qr::Ref<qr::GameObject> InfoBubbleBottom;
  qr::Ref<qr::GameObject> InfoContinueTextBottom;
  qr::Ref<qr::Canvas> ForegroundCanvas;  // bubble and buttons; put on "GameInfoLayer" when the screen starts
  float talkDuration = 2.5f;              // seconds of real time
  std::string InfoScreenSound;            // played when the screen opens ("" = none)
  std::string ClickInfoSound;             // played when a button closes it ("" = none)
  // Where the bubble goes: with `placeBubbleAtAvatar` the active bubble is moved under the level's avatar when
  // the screen starts (kept inside the picture), and `BubbleTail`, a child of the bubble, points at the avatar.
  // Without an avatar, or with the setting off, the bubble stays where the template put it.
  bool placeBubbleAtAvatar = true;
  qr::Ref<qr::RectTransform> BubbleTail;
  // The speaking avatar stands above the dimming while any screen is open.
  bool liftAvatar = true;

  // ---- state ----
  std::function<void()> callbackPrevious;  // run when the back button closes the screen
  std::function<void()> callback;          // run when the continue / next button closes it
  std::function<void()> callbackOnSkip;    // run when the skip button closes it; none: `callback` instead
  std::vector<qr::Ref<qr::GameObject>> highlighted;
  bool hasHighlighted = false;  // `highlighted` was given (an empty list and none differ only here)
  qr::Ref<qr::GameObject> mainHighlight;
  SelectableSortingLayer defaultLayer = SelectableSortingLayer::Default;
  qr::Ref<SoundBankPlayer> soundPlayer;
  qr::Ref<qr::AudioSource> audioSource;
  double stopTalkingTime = 0;  // real time (Time::RealTime) at which the avatar stops talking
  bool isTutorialScreen = false;
  bool wasPausedBefore = false;  // the level's IsGamePaused() when Show ran
  bool didPause = false;         // this screen paused the game, so closing restores wasPausedBefore

  // ---- opening ----
  // Creates and registers a screen and returns it (none, with an error logged, when the template has no
  // InfoScreenBehavior on its root). The screen is made under `gameCanvas` (the HUD's transform) or at the scene
  // root; the caller may adjust it (UsePreviosNextBtnsForTutorial, SetCallbackOnSkip) before it starts on the next
  // step. `toHighlight` none is skipped, as are none elements.
  static InfoScreenBehavior* Show(qr::Engine& engine, const qr::TemplateRef& infoScreenPrefab, qr::Transform* gameCanvas,
                                  std::function<void()> callbackPrev, std::function<void()> callback,
                                  const std::vector<qr::Ref<qr::GameObject>>* toHighlight, qr::GameObject* mainHighlight,
                                  SelectableSortingLayer layer, SelectableSortingLayer defaultLayer, bool pause,
                                  bool isTutorialScreen);

  // The entry point for first-use explanations (a tool button's first click, the remove button's first press):
  // opens `data`'s screen under `gameCanvas` (the HUD canvas's transform), paused, lifting the record's objects,
  // and runs `onContinue` when the player closes it. Returns the screen; when the record names no template, or the
  // template cannot be shown, nothing opens and `onContinue` runs at once (the player's action is never lost).
  static InfoScreenBehavior* ShowToolInfo(qr::Engine& engine, const ToolInfoScreenData& data, qr::Transform* gameCanvas,
                                          std::function<void()> onContinue);

  // True while at least one screen is open in the engine. A list whose every entry was destroyed without being
  // closed (a scene change) is cleared here; a list that mixes live and destroyed entries reads true.
  static bool isInfoScreenVisible(qr::Engine& engine);
  // The registry, for tests and tools: open screens in the order they were shown (entries may read as none).
  static const std::vector<qr::Ref<InfoScreenBehavior>>& currentScreens(qr::Engine& engine);

  // ---- layers ----
  // Moves each element of `toHighlight` (none skipped), then `mainHighlight`, onto `layer`, with lifted objects
  // made not clickable (SetAssetLayerID with disableRaycaster true).
  static void SetSortingLayer(const std::vector<qr::Ref<qr::GameObject>>* toHighlight, qr::GameObject* mainHighlight,
                              SelectableSortingLayer layer);
  // Moves one object's drawing onto `layer`: its sprite renderer; or, lifting, its mesh renderer or else its canvas
  // (added to an interface element that has none, made to sort on its own) with its click receiver switched off
  // when a DraggableBehavior sits at or below it or `disableRaycaster` is set; restoring, its canvas back to
  // "Default" without its own sorting, its click receiver on again (added for a button or toggle). None, destroyed,
  // or a level object that draws nothing: nothing.
  static void SetAssetLayerID(qr::GameObject* object, SelectableSortingLayer layer, bool disableRaycaster = false);
  // The sorting layer id of "GameInfoLayer" for GameInfoLayer, else of "Default" (-1 in a project without it).
  static int GetSortingLayerID(const qr::Engine& engine, SelectableSortingLayer layer);

  // ---- instance ----
  void SetCallback(std::function<void()> action) { callback = std::move(action); }
  void SetCallbackOnSkip(std::function<void()> action) { callbackOnSkip = std::move(action); }
  // Button handlers: continue / next (closes with `callback`), back (`callbackPrevious`), skip (sets the game
  // instance's SkipTutorials, closes with `callbackOnSkip`, or `callback` when there is none).
  void OnInfoPressed();
  void OnBackPressed();
  void OnSkipTutorialPressed();
  bool isClosed() const { return closed_; }

  void Start() override;
  void Update() override;

 private:
  void Close(std::function<void()> action);
  void PlaceBubble();
  void LiftAvatar(bool lift);
  bool closed_ = false;
};

}  // namespace quill
