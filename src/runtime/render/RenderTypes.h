#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/Registry.h"
#include "runtime/Math.h"
#include "runtime/Sprite.h"

namespace qr {

// A named sorting layer of project.json's "sortingLayers". Its id is the index in that list, so "Default" (always
// first) is 0 and later layers draw above earlier ones. Data names the layer; an unknown name is a load error.
struct SortingLayer {
  std::string name = "Default";
  int id = 0;
};

QR_DECLARE_CODEC(SortingLayer)

// One step of drawing, in output pixels with the origin at the top left (as SDL draws). Built by the scene walk,
// executed by a render backend; nothing in here touches SDL so the walk can be measured and tested on its own.
struct DrawCommand {
  enum class Kind : uint8_t {
    Clip,      // restrict drawing to `dst`; a zero-sized dst lifts the restriction
    Fill,      // solid rectangle `dst` in `color`
    Sprite,    // `sprite` rasterised at rasterW x rasterH, the part u0..u1, v0..v1 (0..1, v down) drawn into dst
    Geometry,  // triangles vertices[first .. first+count), textured with `sprite` when set
    Text,      // texts[text] laid out inside dst
  };
  Kind kind = Kind::Fill;
  float x = 0, y = 0, w = 0, h = 0;  // dst
  Color color;
  const Sprite* sprite = nullptr;
  int rasterW = 0, rasterH = 0;
  float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
  float angle = 0;  // degrees, clockwise on screen, about the centre of dst
  bool flipX = false, flipY = false;
  int first = 0, count = 0;
  int text = -1;
  bool operator==(const DrawCommand&) const = default;
};

struct DrawVertex {
  float x = 0, y = 0;
  Color color;
  float u = 0, v = 0;
  bool operator==(const DrawVertex&) const = default;
};

enum class TextAnchor {
  UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight
};

struct DrawText {
  std::string text;
  int fontSize = 24;  // output pixels
  bool bold = true;
  bool wrap = true;  // break lines at the box width; otherwise lines overflow it
  TextAnchor alignment = TextAnchor::MiddleCenter;
  Color color = Color::Black();
  Color outlineColor = Color::Black();
  int outlineWidth = 0;  // output pixels; 0 = no outline
  bool operator==(const DrawText&) const = default;
};

struct DrawList {
  std::vector<DrawCommand> commands;
  std::vector<DrawVertex> vertices;
  std::vector<DrawText> texts;
  void Clear() {
    commands.clear();
    vertices.clear();
    texts.clear();
  }
  // Two lists that draw the same picture command for command (a backend draws nothing for a frame equal to the
  // last one it drew).
  bool operator==(const DrawList&) const = default;
};

}  // namespace qr
