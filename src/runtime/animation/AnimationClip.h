#pragma once

#include <algorithm>
#include <string>
#include <vector>


#include "runtime/Math.h"
#include "runtime/Registry.h"

namespace qr {

enum class CurveInterpolation { Linear, Step };

// A value over clip time (seconds). Keys are sorted by time; before the first key the curve holds the first value,
// after the last key the last value.
template <class T>
struct Curve {
  struct Key {
    float time = 0;
    T value{};
  };
  std::vector<Key> keys;
  CurveInterpolation interpolation = CurveInterpolation::Linear;

  bool empty() const { return keys.empty(); }
  T Evaluate(float t) const {
    if (keys.empty()) return T{};
    if (t <= keys.front().time) return keys.front().value;
    if (t >= keys.back().time) return keys.back().value;
    auto it = std::upper_bound(keys.begin(), keys.end(), t, [](float v, const Key& k) { return v < k.time; });
    const Key& b = *it;
    const Key& a = *(it - 1);
    if (interpolation == CurveInterpolation::Step || b.time <= a.time) return a.value;
    return Mix(a.value, b.value, (t - a.time) / (b.time - a.time));
  }

 private:
  static float Mix(float a, float b, float u) { return a + (b - a) * u; }
  static Vector2 Mix(Vector2 a, Vector2 b, float u) { return Vector2::Lerp(a, b, u); }
  static Color Mix(Color a, Color b, float u) { return Color::Lerp(a, b, u); }
};

// A picture shown from `time` until the next sprite key (sprites never blend).
struct SpriteKey {
  float time = 0;
  std::string sprite;  // path inside the data folder, e.g. "sprites/idea_walk_1.svg"
};

// A call made when clip time reaches `time`: the operation (as the registry names it) on the components of the
// animated object that have it, or only on the named component type.
struct AnimationEvent {
  float time = 0;
  std::string operation;
  std::string component;              // registered type name; empty = any component with the operation
  DataScalar argument;                // none = the operation takes no argument
};

// What one state plays. Position, rotation and scale are offsets on top of whatever else moves the object
// (position and rotation are added, scale multiplies); a missing curve means no offset. Colour and sprite are
// absolute and, when missing, leave the visual as it is.
struct AnimationClip {
  float length = 0;  // seconds; events and exit times are measured against it
  bool loop = false;
  Curve<Vector2> position;  // world units
  Curve<float> rotation;    // degrees about z
  Curve<Vector2> scale;     // factors
  Curve<Color> color;
  std::vector<SpriteKey> sprites;       // sorted by time
  std::vector<AnimationEvent> events;   // sorted by time

  bool AffectsTransform() const { return !position.empty() || !rotation.empty() || !scale.empty(); }
  // Index of the sprite key showing at time t, or -1.
  int SpriteIndexAt(float t) const;
};

}  // namespace qr
