#include "ui/SettingsNotice.h"

#include "runtime/Engine.h"
#include "runtime/canvas/Text.h"

namespace quill {

void SettingsNotice::Start() {
  qr::Text* text = label.Get();
  if (!text) return;
  text->SetText(engine().settings().notice());
}

}  // namespace quill
