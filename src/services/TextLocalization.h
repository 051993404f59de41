#pragma once

#include "runtime/canvas/Text.h"
#include "services/GenericLocalization.h"

namespace quill {

// Localizes the plain text label (qr::Text) on its object; see GenericLocalization. Put one beside every Text the
// player reads and write a key of the table into the label ("text": "menu.play").
class TextLocalization : public GenericLocalization<qr::Text> {
 protected:
  const std::string* GetText(const qr::Text& label) const override { return &label.text; }
  void SetText(qr::Text& label, const std::string& text) override { label.SetText(text); }
};

}  // namespace quill
