#pragma once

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
  float aspect() const;
  // What the camera sees, in world units.
  Rect WorldRect() const;
  Rect WorldRectFor(int screenW, int screenH) const;

  Vector3 ScreenToWorldPoint(Vector3 screen) const;
  Vector3 WorldToScreenPoint(Vector3 world) const;
  Vector3 ScreenToWorldPoint(Vector3 screen, int screenW, int screenH) const;
  Vector3 WorldToScreenPoint(Vector3 world, int screenW, int screenH) const;

  static Vector2 FromWindow(Vector2 windowPixel, int screenH) { return {windowPixel.x, screenH - windowPixel.y}; }

  void SetRect(Rect r) { rect = r; }

  void OnEnable() override;
  void OnDisable() override;
  void SetOrthographicSize(float s) { orthographicSize = s; }
};

}  // namespace qr
