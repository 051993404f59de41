#pragma once

#include <optional>

#include "runtime/Component.h"
#include "runtime/Math.h"

namespace qr {

// An orthographic camera looking down +z at its object's x, y. orthographicSize is half the visible height in
// world units; the visible width follows the aspect of its viewport on screen.
//
// Screen points (ScreenToWorldPoint, WorldToScreenPoint, PointerEventData::position) are pixels with the origin at
// the bottom left of the screen, y up; z of a world point is kept as it is. Input events, as windows report them,
// have their origin at the top left: Camera::FromWindow converts.
class Camera : public Component {
 public:
  float orthographicSize = 5.5f;
  Rect rect{0, 0, 1, 1};  // viewport, fractions of the screen, x, y from the bottom left
  Color backgroundColor{0.75f, 0.89f, 0.96f, 1};
  float depth = 0;  // cameras draw in increasing depth

  // The camera tagged "MainCamera" (when the project has that tag), else the first active camera; none if none.
  static Camera* main(Engine& engine);

  // Viewport on the engine's screen, in pixels (bottom-left origin).
  Rect pixelRect() const;
  Rect PixelRectFor(int screenW, int screenH) const;
  // Whether a screen point (pixels, bottom-left origin, as Camera::FromWindow gives them) falls on a pixel that
  // drawing gives the viewport. Pointer positions are whole pixels at a pixel's corner, so the test is on the
  // pixel's centre: the first pixel of a bar beside the picture is outside, the picture's last pixel inside.
  bool ViewportContains(Vector2 screen) const;
  bool ViewportContains(Vector2 screen, int screenW, int screenH) const;
  // The same test for any rectangle of screen pixels (a canvas's clip).
  static bool PixelsContain(Rect pixels, Vector2 screen);

  // Width over height of what the camera sees: the viewport's own, unless fixed with SetAspect. A fixed aspect
  // keeps the world rectangle exactly the same in every window (a viewport fitted to a window is only that shape up
  // to rounding), so game rules that read it never depend on the window's size. Set one that matches the viewport:
  // drawing keeps the height's scale, so a different one would leave or cut a sliver at the sides.
  float aspect() const;
  void SetAspect(float widthOverHeight) { fixedAspect_ = widthOverHeight > 0 ? widthOverHeight : 0; }
  void ResetAspect() { fixedAspect_ = 0; }
  bool hasFixedAspect() const { return fixedAspect_ > 0; }

  // What the camera sees, in world units: x, y the bottom-left corner. For the main camera this is "the picture".
  Rect WorldRect() const;
  Rect WorldRectFor(int screenW, int screenH) const;
  // The picture: the main camera's WorldRect(), or none without a main camera. Game rules about being inside or
  // beyond the picture (an idea below its bottom edge or past either side) ask this.
  static std::optional<Rect> MainWorldRect(Engine& engine);

  Vector3 ScreenToWorldPoint(Vector3 screen) const;
  Vector3 WorldToScreenPoint(Vector3 world) const;
  Vector3 ScreenToWorldPoint(Vector3 screen, int screenW, int screenH) const;
  Vector3 WorldToScreenPoint(Vector3 world, int screenW, int screenH) const;

  static Vector2 FromWindow(Vector2 windowPixel, int screenH) { return {windowPixel.x, screenH - windowPixel.y}; }

  void SetRect(Rect r) { rect = r; }

  void OnEnable() override;
  void OnDisable() override;
  void SetOrthographicSize(float s) { orthographicSize = s; }

 private:
  float fixedAspect_ = 0;  // 0: follow the viewport
};

}  // namespace qr
