/*
 * Passes screen questions on to the engine and checks addresses before they reach the opener hook.
 */
#include "aids/ScreenToolsExtension.h"

#include "flow/FlowHooks.h"
#include "runtime/Engine.h"
#include "runtime/Log.h"

namespace quill {

bool ScreenToolsExtension::isInLandscape(const qr::Engine& engine) { return engine.IsLandscape(); }

bool ScreenToolsExtension::isWindowHidden(const qr::Engine& engine) { return engine.windowHidden; }

bool LinksExtension::IsOpenableAddress(const std::string& url) {
  std::string scheme;
  for (char c : url) {
    if (c == ':') break;
    // Capitals are folded so that a scheme matches in either case.
    scheme += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  // Equal lengths mean the loop met no colon; an empty string ends here too.
  if (scheme.size() == url.size()) return false;  // no scheme at all
  // The scheme and its colon take 7 characters, so at least one must follow.
  if (scheme == "mailto") return url.size() > 7;
  // For https, 5 letters long, "://" must fill positions 5 to 7 and the whole needs at least 9
  // characters.
  if (scheme == "http" || scheme == "https") return url.compare(scheme.size(), 3, "://") == 0 && url.size() > scheme.size() + 3;
  return false;
}

void LinksExtension::prepareLinkOpen(const std::string& url) {
  if (!IsOpenableAddress(url)) {
    qr::Log::Warning("Links: only web and mail addresses are opened, not " + url);
    return;
  }
  if (FlowHooks::openUrl) FlowHooks::openUrl(url);
  else qr::Log::Info("Opening " + url);
}

void FullscreenExtension::prepareFullscreenMouseUp() {
  qr::Log::Warning("This should only be called in the WebGL Build!");
}

bool FullscreenExtension::isFullScreen() {
  qr::Log::Warning("This should only be called in the WebGL Build!");
  // A constant, whatever state the window is in.
  return false;
}

}  // namespace quill
