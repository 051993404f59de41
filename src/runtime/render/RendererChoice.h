#pragma once

#include <string>
#include <string_view>

namespace qr {

// Which renderer draws the window: chosen (Automatic), or forced by --renderer / QUILLORY_RENDERER.
enum class RendererRequest { Automatic, Software, Gpu };

// "auto", "software" or "gpu" (any case); false for anything else.
bool ParseRendererRequest(std::string_view text, RendererRequest& out);
const char* RendererRequestName(RendererRequest r);

// Whether a GL renderer string (glGetString(GL_RENDERER)) names a rasteriser that runs on the CPU: Mesa's llvmpipe,
// softpipe and swrast, OpenSWR, and the software GL of Windows and macOS. Drawing through one of them costs far more
// than SDL's own software renderer (a 32-thread rasteriser compiling shaders with LLVM to redraw every pixel).
bool IsSoftwareRasteriser(std::string_view glRenderer);

// What can be known about the GL driver without loading it: loading Mesa (and LLVM with it) costs tens of
// milliseconds and tens of megabytes, which a machine that can only rasterise in software should not pay to be told so.
struct GraphicsFacts {
  bool knowsDevices = false;  // the platform's device files were looked at (Linux)
  bool gpuDevice = false;     // a render node (/dev/dri/renderD*) or an NVIDIA device is there
  std::string libglAlwaysSoftware;  // $LIBGL_ALWAYS_SOFTWARE
  std::string galliumDriver;        // $GALLIUM_DRIVER
};
GraphicsFacts ReadGraphicsFacts();
// Whether GL here can only be a software rasteriser: Mesa told so by its environment, or no GPU device at all. When
// false, the GL renderer string decides.
bool GlMustBeSoftware(const GraphicsFacts& facts, std::string* why = nullptr);

}  // namespace qr
