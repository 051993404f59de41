#pragma once

#include <functional>
#include <string>
#include <vector>

#include "flow/IIngameHud.h"
#include "flow/LevelTypes.h"
#include "placement/ToolInfoScreenData.h"
#include "runtime/Assets.h"
#include "runtime/Component.h"
#include "runtime/Event.h"
#include "runtime/Handle.h"
#include "runtime/Sprite.h"
#include "services/SoundBank.h"

namespace qr {
class Animator;
class Button;
class Canvas;
class GameObject;
class Image;
}  // namespace qr

namespace quill {

class OutlinedText;
class ProgressElementController;
class ScoreDisplay;
class SoundPlayerBase;
class ToggleButtonGraphics;
class ToolButtonController;

// The heads-up display over a level. The level controller (LevelData, through IIngameHud) pushes the idea
// counter, the score and the tool stock into it every fixed step and tells it when build mode changes; its
// buttons call back into the level controller. A level names it in LevelData's "canvas" field.
//
// Play and fast-forward: `currentTimeScale` is the speed chosen with the fast button (1 or the level's
// GameSpeedScaleFast) and survives pauses: pressing play puts it back into the engine's time scale before
// toggling the pause. The play button shows the ToggleButtonGraphics' "Active" set while paused.
//
// Sounds go through `soundBank` on `soundPlayerBase` ("event_game_speed_increase" / "_decrease",
// "ui_progress_fill", "ui_progress_complete").
//
// The tool bar: toolBtnRefs[i] is the button of tool index i (the level's placeables[i]). The level controller
// pushes the stock every fixed step (UpdateToolAmmount); while a tool is positioned the other buttons are held
// disabled (DisableToolBtns / EnableToolBtnRefs); in remove mode all are disabled and the remove button looks
// pressed (SetToolsActive(false)), the level is dimmed by RemoveToolFadeScreen and the remove button is lifted
// above the dimming with the removable tools (TriggerToolRemoveFadeScreen).
//
// The progress bar: progressElementRefs[i] shows progress step i + 1. UpdateProgress fills the elements of the
// collected steps (one after another: each waits for the one before it) and gives the next one a first fill; the
// step's callback (its item's benefit) runs once its element shows the step full, or, in a level that explains its
// steps (ShowProgressInfoScreensOnPickup), when the element's explanation closes. A step that no element newly
// shows (beyond the bar, or shown already) runs its callback at once. See docs/hud.md.
class IngameCanvas : public qr::Component, public IIngameHud {
 public:
  // ---- settings ----
  qr::Ref<ScoreDisplay> ScoreTextElement;
  qr::Ref<OutlinedText> IdeaCounterTextElement;
  qr::Ref<qr::Canvas> canvas;  // drag-and-drop placement puts its dragging icons here
  qr::Ref<ToggleButtonGraphics> playBtnGraphics;
  qr::Ref<qr::Image> playImage;
  qr::Ref<qr::Button> playButton;
  qr::Ref<qr::Button> FastBtn;
  qr::Ref<qr::Button> HelpButton;
  qr::Ref<qr::Image> HelpButtonImage;
  qr::Ref<qr::Button> RemoveToolBtn;
  qr::Ref<qr::GameObject> RemoveToolObj;
  qr::Ref<qr::GameObject> RemoveToolFadeScreen;
  qr::Ref<qr::GameObject> resetGamePanel;
  qr::Asset<SoundBank> soundBank;
  qr::Ref<SoundPlayerBase> soundPlayerBase;
  std::string progressFillSoundID = "ui_progress_fill";
  std::string progressCompleteSoundID = "ui_progress_complete";
  std::vector<qr::Ref<ToolButtonController>> toolBtnRefs = std::vector<qr::Ref<ToolButtonController>>(4);
  // The progress bar's elements, first to last; element i shows progress step i + 1.
  std::vector<qr::Ref<ProgressElementController>> progressElementRefs =
      std::vector<qr::Ref<ProgressElementController>>(5);
  // Opened the first time remove is pressed in a level (through FlowHooks::showInfoScreen), unless tutorials are
  // skipped; remove mode starts when it closes.
  ToolInfoScreenData removeToolInfoScreen;

  // ---- state ----
  float currentTimeScale = 1;
  qr::Ref<qr::Animator> IdeaCounterAnimator;  // on the idea counter's object, taken at start
  qr::Asset<qr::Sprite> FastNormal, FastHovered;      // the fast button's looks at start
  qr::Asset<qr::Sprite> RemoveNormal, RemoveHovered;  // the remove button's looks at start
  std::vector<bool> overrideDisableBtnRefs = std::vector<bool>(4, false);
  bool gotRemoveInfoScreenShown = false;
  qr::Event<> OnProgressCompletedEvent;  // raised by a progress element that became full

  // ---- called by the level controller (IIngameHud) ----
  void SetIdeaCounterText(const std::string& value) override;
  void SetScoreText(int value) override;
  // Indices outside the tool bar are ignored.
  void UpdateToolAmmount(int index, int ammount) override;
  void UpdateToolAmmount(const SToolAmmount& ta) { UpdateToolAmmount(static_cast<int>(ta.ToolType), ta.Ammount); }
  void UpdateToolAmmount(EToolIndex index, int ammount) { UpdateToolAmmount(static_cast<int>(index), ammount); }
  // `value` progress steps are collected: their elements fill, the next one gets a first fill of 0.2, and the fill
  // sound plays when value > 0. `callback` runs once per element that newly shows a step (see above).
  void UpdateProgress(int value, std::function<void()> callback) override;
  void UpdateButtonStates() override;
  void TriggerToolRemoveFadeScreen() override;
  void SetToolsActive(bool value) override;
  void OnIdeaSpawned() override;  // idea counter animator trigger "Spawn"
  void OnIdeaPerish() override;   // trigger "Perish"

  // ---- called by the info screens ----
  // The help button is clickable exactly when enabled; its image keeps its colour, alpha 1 or 0.01. Tutorials of
  // a later stage bind the button itself.
  void EnableHelpBtn(bool shouldEnable = true);

  // ---- bound to the HUD's buttons ----
  void OnPlayClicked();
  void OnPlayFastClicked();
  // Toggles remove mode, after the first-use explanation when the HUD has one.
  void OnRemoveClicked();
  void OnOpenResetPanel();
  void OnProgressCompleted();  // plays progressCompleteSoundID

  // Whether the first element that is not full is still filling (false when all are full).
  bool IsProgressFilling() const;

  // ---- called by drag-and-drop placement ----
  // Every tool button but `toolToExcept` is held disabled until EnableToolBtnRefs.
  void DisableToolBtns(ToolButtonController* toolToExcept);
  void DisableToolBtns(int toolToExcept);  // by tool index
  void EnableToolBtnRefs();

  void Start() override;
  void OnDestroy() override;

 private:
  void PlayHudSound(const std::string& soundID);
  // Remove mode on when off, off when on (build mode with BM_Remove, or none).
  void ToggleRemoveMode();
  int progressListener_ = 0;
};

}  // namespace quill
