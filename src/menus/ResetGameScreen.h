#pragma once

#include "runtime/Component.h"

namespace quill {

// The reset dialog the HUD's reset button opens (IngameCanvas::OnOpenResetPanel activates its object): restart
// the level, reset the whole game (every level's progress), or go back to the level. It plays "ui_open_menu" each
// time it becomes active and "ui_close_menu" when cancelled, through the sound-bank player on its own object and
// its sound-player proxy (which names the player, or else leaves the sound to the game instance's player). It does not pause the game;
// the HUD ends build mode when it opens the dialog.
class ResetGameScreen : public qr::Component {
 public:
  void OnResetGame();   // the game instance's TransitionResetGame: progress reset, then the main menu
  void OnResetLevel();  // the game instance's TransitionResetLVL: the level loads again
  void OnCancel();      // closes the dialog

  void OnEnable() override;

 private:
  void Play(const char* soundID);
};

}  // namespace quill
