#include "GameTypes.h"

#include "menus/AudioMuteBtn.h"
#include "menus/ResetGameScreen.h"
#include "runtime/Bindings.h"
#include "runtime/Registry.h"
#include "runtime/canvas/Image.h"
#include "runtime/canvas/Toggle.h"
#include "ui/ToggleButtonGraphics.h"

namespace quill {

void RegisterMenusTypes(qr::Registry& r) {
  r.Component<ResetGameScreen>("ResetGameScreen")
      .Operation("OnResetGame", &ResetGameScreen::OnResetGame)
      .Operation("OnResetLevel", &ResetGameScreen::OnResetLevel)
      .Operation("OnCancel", &ResetGameScreen::OnCancel);

  using A = AudioMuteBtn;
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
