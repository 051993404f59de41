#include "menus/ResetGameScreen.h"

#include "flow/GInstance.h"
#include "runtime/Engine.h"
#include "runtime/GameObject.h"
#include "runtime/Log.h"
#include "services/SoundBankPlayer.h"
#include "services/SoundPlayerProxy.h"

namespace quill {

void ResetGameScreen::Play(const char* soundID) {
  SoundBankPlayer* bank = GetComponent<SoundBankPlayer>();
  if (!bank) return;
  // Through the proxy itself: it forwards to the player it names, and without one the bank falls back to the game
  // instance's player, so the dialog is never silent.
  bank->PlaySound(soundID, GetComponent<SoundPlayerProxy>());
}

void ResetGameScreen::OnEnable() { Play("ui_open_menu"); }

void ResetGameScreen::OnResetGame() {
  if (GInstance* game = GInstance::Get(engine())) game->TransitionResetGame();
  else qr::Log::Warning("No game instance: OnResetGame does nothing");
}

void ResetGameScreen::OnResetLevel() {
  if (GInstance* game = GInstance::Get(engine())) game->TransitionResetLVL();
  else qr::Log::Warning("No game instance: OnResetLevel does nothing");
}

void ResetGameScreen::OnCancel() {
  Play("ui_close_menu");
  gameObject()->SetActive(false);
}

}  // namespace quill
