/*
 * Parses which renderer was asked for and judges whether OpenGL here would run on the CPU. There
 * are two independent tests: one looks at the renderer string a GL driver reports, the other at
 * environment variables and device files, which needs no GL context. Gathering those facts is
 * separate from judging them, so the judgement depends only on the struct passed in.
 */
#include "runtime/render/RendererChoice.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace qr {
namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Mesa reads these as "on" unless they are empty, "0" or "false".
bool EnvironmentOn(const std::string& value) {
  const std::string v = Lower(value);
  return !v.empty() && v != "0" && v != "false" && v != "no" && v != "n";
}

}  // namespace

// Case is ignored, so "GPU" is accepted; on unknown text `out` keeps its old value.
bool ParseRendererRequest(std::string_view text, RendererRequest& out) {
  const std::string t = Lower(text);
  if (t == "auto") out = RendererRequest::Automatic;
  else if (t == "software") out = RendererRequest::Software;
  else if (t == "gpu") out = RendererRequest::Gpu;
  else return false;
  return true;
}

const char* RendererRequestName(RendererRequest r) {
  switch (r) {
    case RendererRequest::Software: return "software";
    case RendererRequest::Gpu: return "gpu";
    default: return "auto";
  }
}

bool IsSoftwareRasteriser(std::string_view glRenderer) {
  const std::string r = Lower(glRenderer);
  // An empty string is a driver that did not say: drawing with it is a gamble, the software renderer is not.
  if (r.empty()) return true;
  // These are matched as substrings of the lowered string, so they must be lower case themselves:
  // "llvmpipe (LLVM ...)" matches the first.
  for (const char* name : {"llvmpipe", "softpipe", "swrast", "software rasterizer", "swr (", "gdi generic",
                           "apple software renderer", "microsoft basic render"})
    if (r.find(name) != std::string::npos) return true;
  return false;
}

GraphicsFacts ReadGraphicsFacts() {
  GraphicsFacts f;
  if (const char* v = std::getenv("LIBGL_ALWAYS_SOFTWARE")) f.libglAlwaysSoftware = v;
  if (const char* v = std::getenv("GALLIUM_DRIVER")) f.galliumDriver = v;
#ifdef __linux__
  f.knowsDevices = true;
  std::error_code ec;
  // With the error code overload a missing /dev/dri yields an empty loop instead of an exception.
  // The rfind from 0 is a prefix test: renderD128 counts, card0 does not.
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
    if (entry.path().filename().string().rfind("renderD", 0) == 0) {
      f.gpuDevice = true;
      break;
    }
  }
  // The NVIDIA driver's GL needs no render node.
  if (!f.gpuDevice) f.gpuDevice = std::filesystem::exists("/dev/nvidiactl", ec);
#endif
  return f;
}

bool GlMustBeSoftware(const GraphicsFacts& facts, std::string* why) {
  auto say = [&](std::string reason) {
    if (why) *why = std::move(reason);
    return true;
  };
  // The settings are tested before the devices, so `why` names the variable even on a machine that
  // has no GPU either.
  if (EnvironmentOn(facts.libglAlwaysSoftware)) return say("LIBGL_ALWAYS_SOFTWARE is set");
  const std::string gallium = Lower(facts.galliumDriver);
  if (gallium == "llvmpipe" || gallium == "softpipe" || gallium == "swr")
    return say("GALLIUM_DRIVER is " + facts.galliumDriver);
  if (facts.knowsDevices && !facts.gpuDevice) return say("no GPU device (/dev/dri/renderD*, /dev/nvidiactl)");
  return false;
}

}  // namespace qr
