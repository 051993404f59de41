#include "GameTypes.h"

#include "runtime/Bindings.h"
#include "runtime/Registry.h"
#include "runtime/animation/Animator.h"
#include "runtime/canvas/Button.h"
#include "runtime/canvas/Canvas.h"
#include "runtime/canvas/Image.h"
#include "runtime/canvas/Text.h"
#include "services/SoundBankPlayer.h"
#include "services/SoundPlayerBase.h"
#include "ui/ButtonTextUpdate.h"
#include "ui/IngameCanvas.h"
#include "ui/OutlinedText.h"
#include "ui/ScoreDisplay.h"
#include "ui/SettingsNotice.h"
#include "ui/ToggleButtonGraphics.h"

namespace quill {

void RegisterUiTypes(qr::Registry& r) {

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

  r.Component<SettingsNotice>("SettingsNotice").Field("label", &SettingsNotice::label);

  r.Component<ScoreDisplay>("ScoreDisplay")
      .Field("text", &ScoreDisplay::text)
      .Field("upcountPerSecond", &ScoreDisplay::upcountPerSecond)
      .Operation("SetScore", &ScoreDisplay::SetScore);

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
      .Operation("OnPlayClicked", &IngameCanvas::OnPlayClicked)
      .Operation("OnPlayFastClicked", &IngameCanvas::OnPlayFastClicked)
      .Operation("OnRemoveClicked", &IngameCanvas::OnRemoveClicked)
      .Operation("OnOpenResetPanel", &IngameCanvas::OnOpenResetPanel)
      .Operation("EnableHelpBtn", &IngameCanvas::EnableHelpBtn)
      .Operation("UpdateButtonStates", &IngameCanvas::UpdateButtonStates);
}

}  // namespace quill
