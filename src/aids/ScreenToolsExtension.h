#pragma once

#include <string>

namespace qr {
class Engine;
}

namespace quill {

// What the device says about the screen, for the desktop: landscape while the window is at least as wide as it is
// tall (a square window counts as landscape, as the engine counts it), hidden while it is minimised or hidden. The
// game instance pauses for either (see docs/flow.md); PortraitHint tells the player why.
struct ScreenToolsExtension {
  static bool isInLandscape(const qr::Engine& engine);
  static bool isWindowHidden(const qr::Engine& engine);
};

// Opens a web address in the system's browser through the game's opener (the window's; a headless run only logs
// "Opening <address>", unless QUILLORY_OPENER names an opener). Only web and mail addresses (http:, https:,
// mailto:) are opened; anything else (a file, a program's own scheme) is refused with a warning, so a link in a text
// cannot start something on the player's machine.
struct LinksExtension {
  static void prepareLinkOpen(const std::string& url);
  static bool IsOpenableAddress(const std::string& url);
};

// The browser build's fullscreen bridge; here both only warn (fullscreen is F11 or the fullscreen toggle).
struct FullscreenExtension {
  static void prepareFullscreenMouseUp();
  static bool isFullScreen();
};

}  // namespace quill
