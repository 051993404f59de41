#pragma once

#include <filesystem>
#include <string_view>

namespace qr {

// Sizes of UI text in output pixels, for what is placed against glyphs: a text field's caret and selection, the
// runs of a rich-text label and its links. Measured with the font the drawing uses (DejaVu Sans from the data
// folder's fonts/ or the system's, SDL_ttf opened on first use, as drawing opens it), so a caret sits where the
// drawn glyphs end. Without SDL_ttf or the font, a fixed
// estimate stands in (0.55 of the size per character, 1.17 of it per line): layout still works, only less exactly.
// Main thread only, like drawing.
struct TextMetrics {
  // Width of one line of UTF-8 text at a font size of `pixelSize` output pixels.
  static float Width(const std::filesystem::path& dataDir, std::string_view utf8, int pixelSize, bool bold);
  // Height of a line at that size (the font's height: ascent plus descent).
  static float LineHeight(const std::filesystem::path& dataDir, int pixelSize, bool bold);
};

}  // namespace qr
