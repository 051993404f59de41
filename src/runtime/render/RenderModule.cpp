#include "runtime/RuntimeModules.h"

namespace qr {

void RegisterRenderModule() {}
void InstallRenderModule(Engine&) {}

}  // namespace qr

namespace qr {
bool SaveScreenshot(Engine&, const std::string&, int, int, std::string& error) {
  error = "offscreen rendering is not built yet";
  return false;
}
bool RunWindowed(Engine&, const WindowOptions&, std::string& error) {
  error = "the game window is not built yet";
  return false;
}
}  // namespace qr
