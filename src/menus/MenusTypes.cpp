/*
 * Makes four menu components known to the runtime registry, tying a text name to each type and to
 * the listed fields and operations. Each chain starts with Component and adds entries through
 * member pointers, so nothing here creates a component or calls an operation. The text names are
 * independent of the C++ identifiers: renaming a member in code leaves its registered name as it
 * was.
 */
#include "GameTypes.h"

#include "menus/AudioMuteBtn.h"
#include "menus/MainMenu.h"
#include "menus/PointerDownCalls.h"
#include "menus/ResetGameScreen.h"
#include "runtime/Bindings.h"
#include "runtime/Registry.h"
#include "runtime/canvas/Button.h"
#include "runtime/canvas/Image.h"
#include "runtime/canvas/Text.h"
#include "runtime/canvas/Toggle.h"
#include "ui/ToggleButtonGraphics.h"

namespace quill {

void RegisterMenusTypes(qr::Registry& r) {
  // Operations only, since the dialog has no data members. OnEnable is an override of the
  // component base and Play is private, so neither is listed.
  r.Component<ResetGameScreen>("ResetGameScreen")
      .Operation("OnResetGame", &ResetGameScreen::OnResetGame)
      .Operation("OnResetLevel", &ResetGameScreen::OnResetLevel)
      .Operation("OnCancel", &ResetGameScreen::OnCancel);

  using M = MainMenu;
  // A check such as NonEmpty, Positive or NotNegative belongs to the field directly before it, so
  // keep each pair together when reordering. The two durations differ at zero: 0 passes for
  // FadeDuration but not for ShowTextDuration.
  r.Component<M>("MainMenu")
      .Field("MainMenuPanel", &M::MainMenuPanel)
      .Field("HighscorePanel", &M::HighscorePanel)
      .Field("LoginButton", &M::LoginButton)
      .Field("LogoutButton", &M::LogoutButton)
      .Field("PrivacyPanel", &M::PrivacyPanel)
      .Field("ImprintPanel", &M::ImprintPanel)
      .Field("AvatarPanel", &M::AvatarPanel)
      .Field("AvatarSpeechbubbleText", &M::AvatarSpeechbubbleText)
      .Field("IntroTexts", &M::IntroTexts)
      .NonEmpty()
      .Field("ShowTextDuration", &M::ShowTextDuration)
      .Positive()
      .Field("FadeDuration", &M::FadeDuration)
      .NotNegative()
      .Operation("OnPlayPressed", &M::OnPlayPressed)
      .Operation("OnHigscorePressed", &M::OnHigscorePressed)
      .Operation("OnLoginPressed", &M::OnLoginPressed)
      .Operation("OnLogoutPressed", &M::OnLogoutPressed)
      .Operation("OnImprintPressed", &M::OnImprintPressed)
      .Operation("OnPrivacyPressed", &M::OnPrivacyPressed)
      .Operation("OnReturnHomePressed", &M::OnReturnHomePressed)
      .Operation("OnLogoOrvanePressed", &M::OnLogoOrvanePressed)
      .Operation("OnLogoOrvaneDown", &M::OnLogoOrvaneDown)
      .Operation("OnLogoHaldrekPressed", &M::OnLogoHaldrekPressed)
      .Operation("OnLogoHaldrekDown", &M::OnLogoHaldrekDown)
      .Operation("OnLogoMoskelPressed", &M::OnLogoMoskelPressed)
      .Operation("OnLogoMoskelDown", &M::OnLogoMoskelDown)
      .Operation("OnSpeechBubbleClicked", &M::OnSpeechBubbleClicked)
      .Operation("ShowHighscores", &M::ShowHighscores);
  // Only the call list is registered; OnPointerDown, which invokes it, is an override of the
  // component base.
  r.Component<PointerDownCalls>("PointerDownCalls").Field("onPointerDown", &PointerDownCalls::onPointerDown);

  using A = AudioMuteBtn;
  // NonEmpty covers prefsParam alone; the fields after it carry no check.
  r.Component<A>("AudioMuteBtn")
      .Field("prefsParam", &A::prefsParam)
      .NonEmpty()
      .Field("toggle", &A::toggle)
      .Field("buttonImage", &A::buttonImage)
      .Field("fullscreenToggle", &A::fullscreenToggle)
      .Field("fullscreenButtonImage", &A::fullscreenButtonImage)
      .Field("audioBtnGraphics", &A::audioBtnGraphics)
      .Field("fullscreenBtnGraphics", &A::fullscreenBtnGraphics)
      .Field("muteTexture", &A::muteTexture)
      .Field("unMuteTexture", &A::unMuteTexture)
      .Operation("OnMuteButtonClicked", &A::OnMuteButtonClicked)
      .Operation("OnFullScreenButtonClicked", &A::OnFullScreenButtonClicked)
      .Operation("OnFullScreenButtonDown", &A::OnFullScreenButtonDown)
      .Operation("Mute", &A::Mute)
      .Operation("SetVolume", &A::SetVolume);
}

}  // namespace quill
