#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "runtime/render/RendererChoice.h"

namespace qr {

class Engine;
class Registry;
struct Replay;

// The runtime's modules. Each registers its component types and asset loaders into an engine's registry (the
// engine does, when it is made), and installs its systems into each engine.
void RegisterRuntimeTypes(Registry& registry);
void InstallRuntimeSystems(Engine& engine);

void RegisterPhysicsModule(Registry& registry);
void InstallPhysicsModule(Engine& engine);
void RegisterRenderModule(Registry& registry);
void InstallRenderModule(Engine& engine);
void RegisterCanvasModule(Registry& registry);
void InstallCanvasModule(Engine& engine);
void RegisterAnimationModule(Registry& registry);
void InstallAnimationModule(Engine& engine);
void RegisterAudioModule(Registry& registry);
void InstallAudioModule(Engine& engine);

// Offscreen picture of the current frame as a PNG of the given size. False with the reason when it cannot.
bool SaveScreenshot(Engine& engine, const std::string& file, int width, int height, std::string& error);

// For --validate: the fonts text is drawn with are found (the data folder's fonts/, else the system's DejaVu
// folder) and open. One line per problem.
void CheckTextFonts(const std::filesystem::path& dataDir, std::vector<std::string>& errors);

struct WindowOptions {
  int width = 1280, height = 720;
  bool fullscreen = false;
  Replay* record = nullptr;  // --record: filled with the input of this run, as a replay, when the window closes
  // --replay: the replay whose input this run plays. Its frames last what it says (its "dt" lines, else a fixed
  // step), not what the display takes, so that a replay plays in a window as it does headless.
  const Replay* play = nullptr;
  long long maxFrames = -1;  // -1 = until the window closes
  RendererRequest renderer = RendererRequest::Automatic;
};
// Runs the game in a window until it is closed. False (with the reason) when no window can be opened.
bool RunWindowed(Engine& engine, const WindowOptions& options, std::string& error);

}  // namespace qr
