#pragma once

#include "runtime/Component.h"
#include "runtime/Handle.h"

namespace qr {
class RichText;
}

namespace quill {

// Opens the link of the rich-text label on its object where the pointer goes down on it: the link's identifier
// (the value in its <link=...> markup, from the localized text) is handed to LinksExtension as a web address.
// A down on plain text opens nothing; the click after it does nothing either (opening happens on the down).
class RichTextHyperlinks : public qr::Component {
 public:
  qr::Ref<qr::RichText> richText;  // the label on its own object, taken at creation

  void Awake() override;
  void OnPointerDown(qr::PointerEventData& e) override;
  void OnPointerClick(qr::PointerEventData& e) override {}
};

}  // namespace quill
