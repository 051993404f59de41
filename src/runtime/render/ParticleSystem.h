#pragma once

#include <cstdint>
#include <vector>

#include "runtime/ActionList.h"
#include "runtime/Sprite.h"
#include "runtime/render/Renderer.h"

namespace qr {

// What each particle is drawn as, when the system has no sprite. Sizes are the shape's width.
//  Circle   a flat disc              Glow     a disc fading to nothing at its rim (flashes, halos)
//  Square   a turned square          Sparkle  a four-pointed star (reveals, a finish)
//  Spark    a thin diamond pointing along the particle's flight, twice as long as wide (bursts)
enum class ParticleShape { Circle, Glow, Square, Sparkle, Spark };

// What a system that has played out does to its object: nothing, switch the object off, or destroy it.
enum class ParticleStopAction { None, Disable, Destroy };

// `count` particles at `time` seconds into each cycle.
struct ParticleBurst {
  float time = 0;
  int count = 10;
};

// Keys over a particle's life: time 0 is its birth, 1 its death; linear between keys, held before the first and
// after the last.
struct ParticleColorKey {
  float time = 0;
  Color value = Color::White();
};
struct ParticleSizeKey {
  float time = 0;
  float value = 1;
};

// A small particle system for effects that make events read: a death's burst, a finish's glow, a reveal's sparkle.
//
// Deterministic by construction: a particle is a pure function of the system's seed, its cycle and its index, and
// of the time since Play. Its start (position in the emit area, direction, speed, size, lifetime, spin) comes from
// a random source seeded for that one particle, and its flight is worked out in closed form (drag and gravity
// included), so the same seed and the same game time give the same particles bit for bit, whatever the frame
// rate, and nothing is drawn from the engine's shared random source (whose sequence game code relies on). Nothing
// here reads the wall clock or touches physics, so no effect can change an outcome.
//
// Time is game time: the system advances by Time::DeltaTime() in Update, so it holds while the time scale is 0 and
// runs faster under fast-forward. Headless runs keep only that clock and the end of the effect; the particles
// themselves are worked out when something draws or asks for them (a screenshot at the end of a headless run shows
// them as a window would).
//
// Particles are emitted in the object's space (the emit area, directions and speeds turn and scale with it) and
// stay attached to it; gravity is in world space. An effect that must stay where it began is an object of its own
// (EffectSpawner makes such objects). Sorting is the renderer's (sorting layer, order, depth): every particle of a
// system draws at its place in the sort.
class ParticleSystem : public Renderer {
 public:
  ParticleSystem() { kind_ = Kind::Particles; }

  // ---- emission ----
  float duration = 1;     // seconds of one cycle: bursts lie in it, `rate` emits through it
  bool loop = false;      // cycles repeat until Stop
  bool playOnEnable = true;  // plays from the start whenever it is enabled (a revealed effect object, a new one)
  float rate = 0;         // particles per second through each cycle
  std::vector<ParticleBurst> bursts;
  int maxParticles = 100;  // at most this many per cycle: the bursts' first, then the rate's
  int seed = 0;           // 0: each play draws its own pattern from the run's seed; else this fixed pattern
  Vector2 emitArea;       // width and height of the box particles start in, centred on the object

  // ---- each particle: [min, max] ranges, each drawn uniformly per particle ----
  Vector2 lifetime{1, 1};    // seconds
  Vector2 speed{1, 1};       // world units per second at birth
  Vector2 angle{0, 360};     // direction at birth, degrees, 0 = the object's +x, counter-clockwise
  Vector2 startSize{0.1f, 0.1f};  // world units
  Vector2 spin;              // degrees per second; each particle also starts at a random turn when it spins
  Vector2 gravity;           // world units per second squared, world space
  float drag = 0;            // per second: speed falls by e^(-drag t)
  std::vector<ParticleSizeKey> sizeOverLife;    // multiplies the start size; none = 1
  std::vector<ParticleColorKey> colorOverLife;  // multiplies `color`; none = white
  Color color = Color::White();
  ParticleShape shape = ParticleShape::Circle;
  Asset<Sprite> sprite;      // drawn instead of the shape when set
  // Carried out once this play has ended and every other particle system on the object and below it has too (a
  // looping one that was never stopped keeps it waiting).
  ParticleStopAction stopAction = ParticleStopAction::None;
  // Called once when a play has ended: emission over and the last particle gone (never for a looping system that
  // was not stopped). An effect object binds its own clean-up here.
  ActionList onFinished;

  // Starts over from time 0 (a new pattern unless `seed` is fixed).
  void Play();
  // Emits no more; particles in flight live out their lives, then the play ends.
  void Stop();
  // Ends the play at once: no particles, no onFinished.
  void Clear();
  bool isPlaying() const { return playing_; }
  bool isEmitting() const;
  // Seconds of game time since Play.
  double time() const { return time_; }
  // Moves the play's clock on by `seconds` (Update does this with the frame's game time).
  void Simulate(double seconds);

  struct Particle {
    Vector2 position;  // world
    Vector2 velocity;  // world units per second, world
    float size = 0;    // world units
    float rotation = 0;  // degrees
    Color color;
    float age = 0, lifetime = 0;
    uint32_t cycle = 0, index = 0;
  };
  // The particles alive now, in emission order.
  void GetParticles(std::vector<Particle>& out) const;
  int particleCount() const;
  // The largest size any particle of this system can have (raster size for a sprite).
  float maxParticleSize() const;

  // A box every particle alive now lies in, worked out without visiting them (visibility asks every frame).
  Bounds bounds() const override;

  void OnEnable() override;
  void Update() override;

 private:
  struct Start;
  Start StartOf(uint32_t cycle, uint32_t index) const;
  bool Evaluate(const Start& s, double t, Particle& out) const;
  void PrepareCycle();
  void FindEnd();
  void Finish();
  void TryStopAction();

  bool playing_ = false;
  bool stopPending_ = false;
  double time_ = 0;
  double stoppedAt_ = -1;  // < 0 while emitting
  double endTime_ = 0;     // when the last particle dies (infinite for a looping system not stopped)
  uint64_t playSeed_ = 0;
  std::vector<float> births_;  // birth times within one cycle, index order
  std::vector<ParticleSizeKey> sizeKeys_;
  std::vector<ParticleColorKey> colorKeys_;
};

}  // namespace qr
