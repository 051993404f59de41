#pragma once

#include "runtime/Component.h"
#include "runtime/Handle.h"

namespace qr {
class Text;
}

namespace quill {

// Tells the player, on the main menu, when the progress they make will not be kept (the settings store may not be
// written, or could not be opened): the store's notice goes into the label as the menu starts. Authored: "label".
class SettingsNotice : public qr::Component {
 public:
  qr::Ref<qr::Text> label;

  void Start() override;
};

}  // namespace quill
