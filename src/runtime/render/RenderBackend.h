#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "runtime/render/RenderTypes.h"

struct SDL_Renderer;
struct SDL_Window;
struct SDL_Surface;

namespace qr {

// Where a frame's draw list goes. Two backends share the same SDL drawing code: a window, and an offscreen software
// surface that needs no display (screenshots, tests).
class IRenderBackend {
 public:
  virtual ~IRenderBackend() = default;
  // Output size in pixels.
  virtual int width() const = 0;
  virtual int height() const = 0;
  // Clears to black and executes the list.
  virtual void Draw(const DrawList& list) = 0;
  // Shows the frame (the window) or nothing (offscreen).
  virtual void Present() = 0;
  // The last frame's pixels as 0xAARRGGBB, row by row from the top; false if the backend cannot read back.
  virtual bool ReadPixels(std::vector<uint32_t>& out) = 0;
  virtual bool SavePng(const std::string& file, std::string& error) = 0;
};

// The SDL drawing both backends share: sprite rasters cached per (sprite, pixel size), text cached per string and
// style, textures owned by the SDL renderer they were made for.
class SdlRenderBackend : public IRenderBackend {
 public:
  ~SdlRenderBackend() override;
  void Draw(const DrawList& list) override;
  bool ReadPixels(std::vector<uint32_t>& out) override;
  bool SavePng(const std::string& file, std::string& error) override;
  // Textures currently cached (tests check that sizes are reused, not rasterised every frame).
  size_t cachedTextures() const;
  // The data folder whose fonts/ is looked in first for the text fonts.
  void SetDataFolder(std::filesystem::path dataDir) { dataDir_ = std::move(dataDir); }

 protected:
  SdlRenderBackend() = default;
  void Attach(SDL_Renderer* renderer);
  void ReleaseTextures();
  SDL_Renderer* renderer_ = nullptr;

 private:
  struct Cache;
  std::unique_ptr<Cache> cache_;
  std::filesystem::path dataDir_;
};

// Draws into a software surface; works with no video driver at all.
class OffscreenRenderBackend final : public SdlRenderBackend {
 public:
  OffscreenRenderBackend(int width, int height);
  ~OffscreenRenderBackend() override;
  bool ok() const { return renderer_ != nullptr; }
  const std::string& error() const { return error_; }
  int width() const override { return width_; }
  int height() const override { return height_; }
  void Present() override {}
  SDL_Surface* surface() const { return surface_; }

 private:
  int width_, height_;
  SDL_Surface* surface_ = nullptr;
  std::string error_;
};

// A resizable desktop window with a vsynced renderer; the screen saver stays off while it is open.
class WindowRenderBackend final : public SdlRenderBackend {
 public:
  WindowRenderBackend(const std::string& title, int width, int height, bool fullscreen, bool resizable);
  ~WindowRenderBackend() override;
  bool ok() const { return window_ != nullptr && renderer_ != nullptr; }
  const std::string& error() const { return error_; }
  int width() const override;
  int height() const override;
  void Present() override;
  void ToggleFullscreen();
  bool fullscreen() const { return fullscreen_; }
  SDL_Window* window() const { return window_; }

 private:
  SDL_Window* window_ = nullptr;
  bool videoStarted_ = false;  // the SDL libraries loaded and the video subsystem is up, to be shut down again
  bool fullscreen_ = false;
  std::string error_;
};

// The largest side of a sprite's raster in pixels. A sprite drawn larger is rasterised at this size and stretched:
// the rasteriser's memory grows with the picture's area, and a sky scaled 30 times would need gigabytes.
constexpr int kMaxRasterSide = 4096;

// Rasterises an SVG text at the size (aspect kept, centred in the box); none with the reason on failure. Sizes
// outside 1..kMaxRasterSide are refused.
SDL_Surface* RasteriseSvg(const std::string& svg, int width, int height, std::string& error);

// The font file regular or bold text is drawn with: fonts/ in the data folder when the game brings its own, else
// the first of `systemFolders` that has it; never a file from the current folder. Empty when there is none.
std::filesystem::path FindFontFile(const std::filesystem::path& dataDir, bool bold,
                                   const std::vector<std::filesystem::path>& systemFolders);
// Where the system's DejaVu fonts are installed (fonts-dejavu-core and the like).
const std::vector<std::filesystem::path>& SystemFontFolders();
// CheckTextFonts with the system folders given: both fonts are found and SDL_ttf opens them.
void CheckTextFonts(const std::filesystem::path& dataDir, const std::vector<std::filesystem::path>& systemFolders,
                    std::vector<std::string>& errors);

}  // namespace qr
