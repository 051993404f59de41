#pragma once

#include <functional>
#include <string>

namespace quill {

// The level's heads-up display as the level controller drives it. The HUD component implements this; a level
// names it in LevelData's "canvas" field ({"object": "hud", "component": "<the HUD's type>"}). Every call is
// optional for the controller: a level without a HUD skips them.
class IIngameHud {
 public:
  virtual ~IIngameHud() = default;
  virtual void SetIdeaCounterText(const std::string& text) = 0;
  virtual void SetScoreText(int score) = 0;
  virtual void UpdateToolAmmount(int index, int amount) = 0;
  // Fills the progress bar to `value` steps; runs `callback` once the step's presentation is done.
  virtual void UpdateProgress(int value, std::function<void()> callback) = 0;
  virtual void UpdateButtonStates() = 0;
  virtual void TriggerToolRemoveFadeScreen() = 0;
  virtual void SetToolsActive(bool value) = 0;
  virtual void OnIdeaSpawned() = 0;
  virtual void OnIdeaPerish() = 0;
};

}  // namespace quill
