#pragma once

#include "runtime/canvas/RichText.h"
#include "services/GenericLocalization.h"

namespace quill {

// Localizes the rich-text label (qr::RichText) on its object; see GenericLocalization. It reads and writes the
// label's source text, markup and all, so a table text may carry <b>, <color> and <link> tags.
class RichTextLocalization : public GenericLocalization<qr::RichText> {
 protected:
  const std::string* GetText(const qr::RichText& label) const override { return &label.GetText(); }
  void SetText(qr::RichText& label, const std::string& text) override { label.SetText(text); }
};

}  // namespace quill
