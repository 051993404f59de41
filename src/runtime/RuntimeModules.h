#pragma once

#include <string>

namespace qr {

class Engine;
class Registry;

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

struct WindowOptions {
  int width = 1280, height = 720;
  bool fullscreen = false;
  std::string recordFile;  // --record: write the input of this run as a replay
  long long maxFrames = 0; // 0 = until the window closes
};
// Runs the game in a window until it is closed. False (with the reason) when no window can be opened.
bool RunWindowed(Engine& engine, const WindowOptions& options, std::string& error);

}  // namespace qr
