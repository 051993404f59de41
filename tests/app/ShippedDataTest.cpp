// What holds for every shipped data file, whatever scene uses it.
#include <gtest/gtest.h>

#include <SDL2/SDL_surface.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "runtime/Assets.h"
#include "runtime/Json.h"
#include "runtime/render/RenderBackend.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

// Shipped data is kept in the layout `quillory --format` writes, so a diff of a level shows what changed and not
// how an editor wrapped it. A file written by hand and never formatted fails here with the command that fixes it.
TEST(ShippedData, EveryDataFileIsInTheFormattedLayout) {
  std::vector<std::string> unformatted;
  int checked = 0;
  for (const auto& entry : fs::recursive_directory_iterator(testing_support::DataDir())) {
    if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
    std::string text;
    ASSERT_TRUE(qr::ReadFileText(entry.path(), text)) << entry.path();
    qr::Json doc;
    std::string reason;
    ASSERT_TRUE(qr::ParseJsonText(text, doc, reason)) << entry.path() << ": " << reason;
    ++checked;
    if (qr::FormatData(doc) != text)
      unformatted.push_back(fs::relative(entry.path(), testing_support::DataDir()).string());
  }
  EXPECT_GT(checked, 50);
  std::string list;
  for (const auto& file : unformatted) list += "\n  quillory --format data/" + file;
  EXPECT_TRUE(unformatted.empty()) << unformatted.size() << " data files are not in the shipped layout; run:" << list;
}

namespace {

// The alpha of every pixel of a rasterised picture, row by row.
std::vector<uint8_t> Alphas(SDL_Surface* s) {
  std::vector<uint8_t> out;
  if (!s || s->format->BytesPerPixel != 4 || !s->format->Amask) return out;
  for (int y = 0; y < s->h; ++y)
    for (int x = 0; x < s->w; ++x) {
      uint32_t p;
      std::memcpy(&p, static_cast<const uint8_t*>(s->pixels) + y * s->pitch + x * 4, 4);
      out.push_back(static_cast<uint8_t>((p & s->format->Amask) >> s->format->Ashift));
    }
  return out;
}

int Attribute(const std::string& svg, const char* name) {
  std::smatch m;
  const std::regex attribute(std::string("<svg[^>]*\\s") + name + "=\"([0-9.]+)\"");
  return std::regex_search(svg, m, attribute) ? static_cast<int>(std::stod(m[1])) : 0;
}

}  // namespace

// The SVG rasteriser gets some dash patterns wrong at some sizes: it draws stray lines and boxes from the picture's
// corner across it (a hidden stakeholder showed a grey bar through the level). A dashed outline covers part of
// what the same outline drawn solid covers, so any pixel the dashed picture covers and the solid one does not is
// such a stray. Checked at the sizes a sprite is drawn at, from a quarter to twice its own.
TEST(ShippedData, DashedOutlinesDrawNoStrayLinesAtAnySize) {
  const std::regex dashes(R"( stroke-dasharray="[^"]*")");
  int checked = 0;
  for (const auto& entry : fs::recursive_directory_iterator(testing_support::DataDir() / "sprites")) {
    if (!entry.is_regular_file() || entry.path().extension() != ".svg") continue;
    std::string dashed;
    ASSERT_TRUE(qr::ReadFileText(entry.path(), dashed)) << entry.path();
    if (dashed.find("stroke-dasharray") == std::string::npos) continue;
    const std::string solid = std::regex_replace(dashed, dashes, "");
    const int width = Attribute(dashed, "width"), height = Attribute(dashed, "height");
    ASSERT_GT(width, 0) << entry.path();
    ASSERT_GT(height, 0) << entry.path();
    ++checked;
    for (int percent : {20, 25, 30, 35, 40, 45, 50, 55, 60, 64, 70, 75, 80, 90, 100, 110, 128, 150, 200}) {
      const int w = width * percent / 100, h = height * percent / 100;
      if (w < 4 || h < 4) continue;
      std::string error;
      SDL_Surface* d = qr::RasteriseSvg(dashed, w, h, error);
      ASSERT_NE(d, nullptr) << entry.path() << ": " << error;
      SDL_Surface* s = qr::RasteriseSvg(solid, w, h, error);
      ASSERT_NE(s, nullptr) << entry.path() << ": " << error;
      const std::vector<uint8_t> a = Alphas(d), b = Alphas(s);
      SDL_FreeSurface(d);
      SDL_FreeSurface(s);
      ASSERT_EQ(a.size(), b.size());
      ASSERT_FALSE(a.empty()) << entry.path() << ": not a 32-bit picture with alpha";
      int strays = 0;
      for (size_t i = 0; i < a.size(); ++i) strays += a[i] > b[i] + 51;
      // Anti-aliased dash ends may differ by a few pixels; a stray line is hundreds.
      EXPECT_LE(strays, std::max<int>(50, static_cast<int>(a.size() / 500)))
          << fs::relative(entry.path(), testing_support::DataDir()).string() << " at " << percent << "% (" << w
          << "x" << h << ")";
    }
  }
  EXPECT_GT(checked, 3);
}
