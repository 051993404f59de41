#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "runtime/render/RenderTypes.h"
#include "runtime/render/RendererChoice.h"

struct SDL_Renderer;
struct SDL_Window;
struct SDL_Surface;
struct SDL_Rect;

namespace qr {

// Where a frame's draw list goes. Two backends share the same SDL drawing code: a window, and an offscreen software
// surface that needs no display (screenshots, tests).
class IRenderBackend {
 public:
  virtual ~IRenderBackend() = default;
  // Output size in pixels.
  virtual int width() const = 0;
  virtual int height() const = 0;
  // Makes the picture the list's. True when the picture changed (there is something to present); a backend that
  // draws incrementally draws nothing for a list that shows what the last one showed.
  virtual bool Draw(const DrawList& list) = 0;
  // Shows the frame (the window) or nothing (offscreen).
  virtual void Present() = 0;
  // The last frame's pixels as 0xAARRGGBB, row by row from the top; false if the backend cannot read back.
  virtual bool ReadPixels(std::vector<uint32_t>& out) = 0;
  virtual bool SavePng(const std::string& file, std::string& error) = 0;
};

// What the last Draw did (tests and benchmarks look).
struct FrameDrawStats {
  bool changed = false;       // the picture changed
  bool whole = false;         // all of it was drawn again (else only the changed rectangles)
  int ops = 0;                // drawing operations the list resolved to, hidden ones left out
  int opsDrawn = 0;           // of which were drawn this frame (the static layer's not counted)
  int staticOps = 0;          // operations held in the static layer (0: none)
  bool staticLayerBuilt = false;
  long long pixelsChanged = 0;  // area of the rectangles drawn again
  int rectangles = 0;           // how many
  int rasterised = 0;           // sprite rasters made this frame
};

// The SDL drawing both backends share: sprite rasters cached per (sprite, pixel size), text cached per string and
// style, textures owned by the SDL renderer they were made for.
//
// Incremental drawing (the window's; offscreen when asked): a list equal to the last one draws nothing; what stays
// the same at the bottom of the picture for a while (sky, backgrounds, the level's platforms) is drawn once into a
// static layer and copied from there; an output that keeps its pixels between frames (the software renderer's) is
// drawn again only inside the rectangles where something changed. Every pixel comes out as a whole redraw would make
// it: the static layer holds exactly what the first operations drew, and each operation drawn again is drawn whole.
class SdlRenderBackend : public IRenderBackend {
 public:
  ~SdlRenderBackend() override;
  bool Draw(const DrawList& list) override;
  bool ReadPixels(std::vector<uint32_t>& out) override;
  bool SavePng(const std::string& file, std::string& error) override;
  // Textures currently cached (tests check that sizes are reused, not rasterised every frame).
  size_t cachedTextures() const;
  // The data folder whose fonts/ is looked in first for the text fonts.
  void SetDataFolder(std::filesystem::path dataDir);
  void SetIncremental(bool on);
  bool incremental() const;
  // The next Draw draws the whole picture (the window's content was lost).
  void Invalidate();
  const FrameDrawStats& lastFrame() const;

 protected:
  SdlRenderBackend();
  // keepsPicture: the output holds its pixels from one frame to the next, so changes can be drawn alone.
  // pixelFormat: the output's (SDL_PixelFormatEnum), which the static layer is made in.
  // `output`: the pixels a software renderer draws into, into which the backend may then blend fills itself.
  void Attach(SDL_Renderer* renderer, bool keepsPicture, uint32_t pixelFormat, SDL_Surface* output = nullptr);
  // Drops every texture and the picture (before the renderer goes).
  void ReleaseTextures();
  // The rectangles the last Draw changed; all of the output when `whole`.
  const std::vector<SDL_Rect>& changedRects(bool& whole) const;
  SDL_Renderer* renderer_ = nullptr;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Draws into a software surface; works with no video driver at all. Draws every frame whole unless made
// incremental.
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

struct WindowSetup {
  std::string title = "Quillory";
  int width = 1280, height = 720;
  bool fullscreen = false;
  bool resizable = true;
  RendererRequest renderer = RendererRequest::Automatic;
};

// A desktop window, made once at its final size and kept hidden until its first picture is drawn. Drawn by SDL's
// software renderer straight into the window's own pixels (presenting only what changed) when the GL driver would
// be a software rasteriser or when asked, else by the GPU renderer, vsynced. The screen saver stays off while it is
// open.
class WindowRenderBackend final : public SdlRenderBackend {
 public:
  explicit WindowRenderBackend(const WindowSetup& setup);
  ~WindowRenderBackend() override;
  bool ok() const { return window_ != nullptr && renderer_ != nullptr; }
  const std::string& error() const { return error_; }
  int width() const override { return width_; }
  int height() const override { return height_; }
  void Present() override;
  // Maps the window (once); the software renderer's first picture is drawn before, the GPU's after.
  void Show();
  bool shown() const { return shown_; }
  // Something must be shown even if nothing was drawn (the window was just mapped, or uncovered).
  bool wantsPresent() const { return presentWhole_; }
  // The window's size changed: the software renderer's pixels are made again at the new size.
  void SizeChanged();
  // The window's content was lost (uncovered, restored): shown again whole at the next Present.
  void Exposed();
  void ToggleFullscreen();
  bool fullscreen() const { return fullscreen_; }
  SDL_Window* window() const { return window_; }
  // What draws: the software renderer, or the GPU renderer (whose GL renderer string `description` names).
  bool software() const { return software_; }
  bool vsynced() const { return vsynced_; }
  const std::string& description() const { return description_; }

 private:
  bool MakeSoftwareRenderer();
  bool MakeGpuRenderer(bool mayFallBack);
  void ReadSize();
  SDL_Window* window_ = nullptr;
  bool videoStarted_ = false;  // the SDL libraries loaded and the video subsystem is up, to be shut down again
  bool fullscreen_ = false;
  bool shown_ = false;
  bool software_ = true;
  bool vsynced_ = false;
  bool presentWhole_ = true;
  int width_ = 0, height_ = 0;
  std::string description_;
  std::string error_;
};

// The largest side of a sprite's raster in pixels. A sprite drawn larger is rasterised at this size and stretched:
// the rasteriser's memory grows with the picture's area, and a sky scaled 30 times would need gigabytes.
constexpr int kMaxRasterSide = 4096;

// Blends a colour over a rectangle of an ARGB8888 or RGB888 surface, the pixels exactly as SDL's blended fill makes
// them but many times faster (a full-screen fade's cover is one such fill every frame). False, with nothing drawn,
// for any other format. The rectangle is cut to the surface.
bool BlendFill(SDL_Surface* surface, SDL_Rect rect, uint8_t r, uint8_t g, uint8_t b, uint8_t a);

// Rasterises an SVG text at the size (aspect kept, centred in the box); none with the reason on failure. Sizes
// outside 1..kMaxRasterSide are refused. A large picture is made in bands on several threads. Safe to call from
// several threads at once.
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
