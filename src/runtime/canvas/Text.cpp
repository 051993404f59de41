#include "runtime/canvas/Text.h"

#include <cmath>

#include "runtime/Engine.h"
#include "runtime/Transform.h"
#include "runtime/canvas/RectTransform.h"
#include "runtime/render/TextMetrics.h"

namespace qr {

const std::string& Text::Fitted(int pixelSize, float width) const {
  if (fittedSize_ == pixelSize && fittedWidth_ == width && fittedFrom_ == text) return fitted_;
  fittedFrom_ = text;
  fittedSize_ = pixelSize;
  fittedWidth_ = width;
  const std::filesystem::path& fonts = engine().assets().dataDir();  // where the drawing finds its fonts
  fitted_ = text;
  if (TextMetrics::Width(fonts, text, pixelSize, bold) <= width) return fitted_;
  static constexpr const char* kEllipsis = "\xE2\x80\xA6";  // …
  size_t end = text.size();
  while (end > 0) {
    // Back to the start of the character before: UTF-8 continuation bytes are 10xxxxxx.
    --end;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    size_t keep = end;
    while (keep > 0 && text[keep - 1] == ' ') --keep;  // "Ada…", not "Ada …"
    fitted_ = text.substr(0, keep) + kEllipsis;
    if (TextMetrics::Width(fonts, fitted_, pixelSize, bold) <= width) return fitted_;
  }
  fitted_ = kEllipsis;
  return fitted_;
}

void Text::Emit(DrawList& out, Rect screen, int outputH, Color tint, const Sprite*) const {
  if (text.empty() || screen.width <= 0 || screen.height <= 0) return;
  Color c = color * tint;
  if (c.a <= 0) return;
  // Pixels per canvas unit: what the layout made of the element's height. On a screen canvas that is the canvas
  // scale; on a world canvas it also holds the camera's zoom.
  const RectTransform* rt = rectTransform();
  float scale = rt && rt->rect().height > 0 ? screen.height / rt->rect().height : std::abs(transform()->lossyScale().y);
  DrawText t;
  t.text = ellipsis && !wrap ? Fitted(std::max(1, static_cast<int>(std::lround(fontSize * scale))), screen.width) : text;
  t.fontSize = std::max(1, static_cast<int>(std::lround(fontSize * scale)));
  t.bold = bold;
  t.wrap = wrap;
  t.alignment = alignment;
  t.color = {c.r, c.g, c.b, 1};
  t.outlineColor = outlineColor;
  t.outlineWidth = outlineWidth > 0 ? std::max(1, static_cast<int>(std::lround(outlineWidth * scale))) : 0;
  DrawCommand d;
  d.kind = DrawCommand::Kind::Text;
  d.x = screen.x;
  d.y = outputH - screen.y - screen.height;
  d.w = screen.width;
  d.h = screen.height;
  d.color = {1, 1, 1, c.a};
  d.text = static_cast<int>(out.texts.size());
  out.texts.push_back(std::move(t));
  out.commands.push_back(d);
}

}  // namespace qr
