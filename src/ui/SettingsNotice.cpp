#include "ui/SettingsNotice.h"

#include "runtime/Engine.h"
#include "runtime/Settings.h"
#include "runtime/canvas/Text.h"

namespace quill {

void SettingsNotice::Start() {
  qr::Text* text = label.Get();
  if (!text) return;
  // Keys of the text table: the label's TextLocalization shows them in the player's language.
  switch (engine().settings().noticeKind()) {
    case qr::Settings::Notice::None: text->SetText(""); break;
    case qr::Settings::Notice::ReadOnly: text->SetText("settings.notice.readOnly"); break;
    case qr::Settings::Notice::Damaged: text->SetText("settings.notice.damaged"); break;
    case qr::Settings::Notice::CannotOpen: text->SetText("settings.notice.cannotOpen"); break;
  }
}

}  // namespace quill
