/*
 * Turns a primary-button press on a label into a request to open the link under it.
 */
#include "aids/RichTextHyperlinks.h"

#include "aids/ScreenToolsExtension.h"
#include "runtime/GameObject.h"
#include "runtime/canvas/PointerEventData.h"
#include "runtime/canvas/RichText.h"

namespace quill {

void RichTextHyperlinks::Awake() { richText = GetComponent<qr::RichText>(); }

void RichTextHyperlinks::OnPointerDown(qr::PointerEventData& e) {
  qr::RichText* label = richText.Get();
  if (!label || e.button != 0) return;
  const int link = label->FindIntersectingLink(e.position);
  // Must come before the cast below, which would turn -1 into a huge index.
  if (link < 0) return;
  LinksExtension::prepareLinkOpen(label->links()[static_cast<size_t>(link)].id);
}

}  // namespace quill
