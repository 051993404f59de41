/*
 * Plays particle effects without storing live particles: Play fixes a seed, sorted keys and one
 * cycle's birth times, and each query rebuilds the particles from these and the clock. StartOf
 * redraws a particle's random start from its cycle and index, and Evaluate carries it to the asked
 * time. Update moves the clock through Simulate until endTime_, which FindEnd works out at Play
 * and again at Stop; Finish then calls onFinished and tries the stop action. Settings such as drag
 * and speed are read live, so changing them alters particles already in flight.
 */
#include "runtime/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "runtime/Engine.h"
#include "runtime/GameObject.h"
#include "runtime/Random.h"
#include "runtime/Transform.h"
#include "runtime/render/RenderSystem.h"

namespace qr {
namespace {

// splitmix64's finaliser: spreads every bit of the input over the output, so neighbouring particle indices get
// unrelated random sources.
uint64_t Mix(uint64_t x) {
  x += 0x9E3779B97F4A7C15ULL;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
  return x ^ (x >> 31);
}

// Distance flown along the start direction per unit of start speed after `age` seconds under drag k, and the part
// of half a unit of acceleration: x(a) = v0 F(a) + g G(a), with F = (1 - e^(-ka)) / k and G = (a - F) / k, which
// tend to a and a^2 / 2 without drag.
void Flight(double k, double age, double& f, double& g) {
  // With hardly any drag the divisions by k would lose precision, or divide by zero, so the limits
  // are used. For k = 1 and age = 1 the formulas below give f = 0.632 and g = 0.368.
  if (k < 1e-6) {
    f = age;
    g = 0.5 * age * age;
    return;
  }
  f = (1 - std::exp(-k * age)) / k;
  g = (age - f) / k;
}

// Needs keys sorted by time. Keys (0, 1) and (1, 3) at t = 0.25 give 1.5 with a linear lerp. Two
// keys at one time make a step: the first holds at that time, the second just after it.
template <class Key, class V, class LerpFn>
V Sample(const std::vector<Key>& keys, float t, V fallback, LerpFn lerp) {
  if (keys.empty()) return fallback;
  if (t <= keys.front().time) return keys.front().value;
  for (size_t i = 1; i < keys.size(); ++i)
    if (t <= keys[i].time) {
      const Key& a = keys[i - 1];
      const Key& b = keys[i];
      float span = b.time - a.time;
      return lerp(a.value, b.value, span > 0 ? (t - a.time) / span : 1.0f);
    }
  return keys.back().value;
}

Color Multiply(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

}  // namespace

// A particle's start: everything random about it, drawn once from its own source.
struct ParticleSystem::Start {
  uint32_t cycle = 0, index = 0;
  double birth = 0;  // seconds since Play
  float life = 0, speed = 0, dirX = 1, dirY = 0, size = 0, spin = 0, turn = 0, x = 0, y = 0;
};

void ParticleSystem::OnEnable() {
  Renderer::OnEnable();
  if (playOnEnable) Play();
}

void ParticleSystem::Play() {
  if (seed != 0) {
    playSeed_ = Mix(static_cast<uint64_t>(static_cast<uint32_t>(seed)));
  } else {
    // Every play in a run gets the next serial of the run's drawing, so two bursts differ, and a run with the same
    // seed and input plays the same bursts again.
    const uint64_t runSeed = engine().config().seed ? engine().config().seed : engine().project().randomSeed;
    // Without a render system the serial stays 0, so such plays share one pattern per run seed.
    RenderSystem* rs = RenderSystem::Of(engine());
    const uint64_t serial = rs ? rs->NextParticleSerial() : 0;
    playSeed_ = Mix(runSeed ^ Mix(serial));
  }
  // Sampling needs time order, which the public lists need not have. Edits to those lists reach
  // the sampled curves only at the next Play; the stable sort keeps keys of equal time in list
  // order.
  sizeKeys_ = sizeOverLife;
  colorKeys_ = colorOverLife;
  std::stable_sort(sizeKeys_.begin(), sizeKeys_.end(), [](auto& a, auto& b) { return a.time < b.time; });
  std::stable_sort(colorKeys_.begin(), colorKeys_.end(), [](auto& a, auto& b) { return a.time < b.time; });
  PrepareCycle();
  playing_ = true;
  stopPending_ = false;
  time_ = 0;
  stoppedAt_ = -1;
  // Comes last because it reads the births and the stop time set above.
  FindEnd();
}

// Three burst particles at 0, rate 2 and duration 1 give births 0, 0, 0, 0, 0.5; with maxParticles
// 4 the last is dropped.
void ParticleSystem::PrepareCycle() {
  births_.clear();
  const size_t cap = static_cast<size_t>(std::max(0, maxParticles));
  for (const ParticleBurst& b : bursts)
    for (int i = 0; i < b.count && births_.size() < cap; ++i) births_.push_back(std::max(0.0f, b.time));
  if (rate > 0 && duration > 0)
    for (int j = 0; births_.size() < cap; ++j) {
      // Computed from j, not summed, so rounding errors do not pile up. A birth at exactly
      // `duration` is left to the next cycle's start.
      float t = static_cast<float>(j) / rate;
      if (t >= duration) break;
      births_.push_back(t);
    }
}

// Only notes the time: Evaluate refuses births from then on, and FindEnd can now give a looping
// system a finite end. A second call changes nothing, so the first stop time stands.
void ParticleSystem::Stop() {
  if (!playing_ || stoppedAt_ >= 0) return;
  stoppedAt_ = time_;
  FindEnd();
}

void ParticleSystem::Clear() {
  playing_ = false;
  time_ = 0;
  stoppedAt_ = -1;
}

bool ParticleSystem::isEmitting() const {
  return playing_ && stoppedAt_ < 0 && (loop || time_ < duration);
}

ParticleSystem::Start ParticleSystem::StartOf(uint32_t cycle, uint32_t index) const {
  Start s;
  s.cycle = cycle;
  s.index = index;
  // The least cycle length keeps the divisions that turn a time into a cycle number away from
  // zero. With duration 2, birth 0.5 in cycle 3 falls at 6.5.
  const double cycleLength = loop ? std::max(1e-3, static_cast<double>(duration)) : 0.0;
  s.birth = cycleLength * cycle + births_[index];
  // Cycle in the high half and index in the low half give each particle its own number: cycle 1,
  // index 2 is 0x100000002.
  Random r(Mix(playSeed_ ^ Mix((static_cast<uint64_t>(cycle) << 32) | index)));
  // One draw per attribute, always in this order, whether the attribute varies or not: changing one range never
  // changes the others.
  s.life = r.Range(lifetime.x, lifetime.y);
  s.speed = r.Range(speed.x, speed.y);
  const float a = r.Range(angle.x, angle.y) * kDeg2Rad;
  s.dirX = std::cos(a);
  s.dirY = std::sin(a);
  s.size = r.Range(startSize.x, startSize.y);
  s.spin = r.Range(spin.x, spin.y);
  const float turn = r.Range(0.0f, 360.0f);
  s.turn = spin.x == 0 && spin.y == 0 ? 0 : turn;
  s.x = (r.Value() - 0.5f) * emitArea.x;
  s.y = (r.Value() - 0.5f) * emitArea.y;
  return s;
}

bool ParticleSystem::Evaluate(const Start& s, double t, Particle& p) const {
  const double age = t - s.birth;
  // Alive from birth up to, but not at, its death. A lifetime of 0 or less never shows, so the
  // division by s.life below is never by zero.
  if (age < 0 || !(age < s.life)) return false;
  if (stoppedAt_ >= 0 && s.birth >= stoppedAt_) return false;
  double f, g;
  Flight(drag, age, f, g);
  Transform* tr = transform();
  const Vector3 scale = tr->lossyScale();
  const float k = static_cast<float>(f) * s.speed;
  const Vector3 local{s.x + s.dirX * k, s.y + s.dirY * k, 0};
  const Vector3 at = tr->TransformPoint(local);
  // Gravity is added after the transform, so turning or scaling the object does not bend it.
  p.position = {at.x + gravity.x * static_cast<float>(g), at.y + gravity.y * static_cast<float>(g)};
  // Velocity is the derivative of the position: F's is e^(-ka) and G's is F, hence gravity times f
  // here and times g above.
  const float fade = static_cast<float>(std::exp(-static_cast<double>(drag) * age));
  const Vector3 v = tr->rotation().Rotate({s.dirX * s.speed * fade * scale.x, s.dirY * s.speed * fade * scale.y, 0});
  p.velocity = {v.x + gravity.x * static_cast<float>(f), v.y + gravity.y * static_cast<float>(f)};
  const float life = static_cast<float>(age / s.life);
  const float grow = Sample(sizeKeys_, life, 1.0f, [](float a, float b, float u) { return a + (b - a) * u; });
  // Size is a single number, so an uneven scale counts by its larger side: (2, 1) doubles it.
  p.size = s.size * grow * std::max(std::abs(scale.x), std::abs(scale.y));
  p.rotation = s.turn + s.spin * static_cast<float>(age) + tr->rotation().ZDegrees();
  const Color tint = Sample(colorKeys_, life, Color::White(), [](Color a, Color b, float u) {
    return Color{a.r + (b.r - a.r) * u, a.g + (b.g - a.g) * u, a.b + (b.b - a.b) * u, a.a + (b.a - a.a) * u};
  });
  p.color = Multiply(color, tint);
  p.age = static_cast<float>(age);
  p.lifetime = s.life;
  p.cycle = s.cycle;
  p.index = s.index;
  return true;
}

void ParticleSystem::FindEnd() {
  const double inf = std::numeric_limits<double>::infinity();
  if (loop && stoppedAt_ < 0) {
    endTime_ = inf;
    return;
  }
  // An unstopped play lasts at least its duration, even with no particles; a burst at 0.5 living 2
  // seconds stretches a 1 second play to 2.5.
  double end = stoppedAt_ >= 0 ? stoppedAt_ : std::max(0.0f, duration);
  uint32_t first = 0, last = 0;
  if (loop) {
    const double cycleLength = std::max(1e-3, static_cast<double>(duration));
    const double longest = std::max({0.0f, lifetime.x, lifetime.y});
    last = static_cast<uint32_t>(std::floor(stoppedAt_ / cycleLength));
    // Skips cycles whose particles are dead by the stop, provided births lie within their cycle.
    // With duration 2, longest life 3 and a stop at 11, cycles 3 to 5 are visited; cycle 2's
    // particles are gone by 9.
    const double from = std::floor((stoppedAt_ - longest - cycleLength) / cycleLength);
    first = from > 0 ? static_cast<uint32_t>(from) : 0;
  }
  for (uint32_t c = first; c <= last; ++c)
    for (uint32_t i = 0; i < births_.size(); ++i) {
      Start s = StartOf(c, i);
      if (stoppedAt_ >= 0 && s.birth >= stoppedAt_) continue;
      end = std::max(end, s.birth + s.life);
    }
  endTime_ = end;
}

void ParticleSystem::Simulate(double seconds) {
  // The negated test also turns away NaN, so the clock only moves forward.
  if (!playing_ || !(seconds > 0)) return;
  time_ += seconds;
  if (time_ >= endTime_) Finish();
}

void ParticleSystem::Update() {
  if (playing_) Simulate(engine().time().DeltaTime());
  else if (stopPending_) TryStopAction();
}

void ParticleSystem::Finish() {
  playing_ = false;
  onFinished.Invoke();
  // Set before the attempt, which clears it only on going through; otherwise Update tries again
  // each frame.
  stopPending_ = stopAction != ParticleStopAction::None;
  TryStopAction();
}

// Disabled systems are not waited for, even in mid-play.
void ParticleSystem::TryStopAction() {
  GameObject* go = gameObject();
  if (!go) return;
  // An effect is often several systems on one object and its children (a flash, shards, splinters): the object
  // goes when the last of them has played out, whichever carries the stop action.
  for (ParticleSystem* other : go->GetComponentsInChildren<ParticleSystem>())
    if (other != this && other->isActiveAndEnabled() && other->isPlaying()) return;
  stopPending_ = false;
  if (stopAction == ParticleStopAction::Disable) go->SetActive(false);
  else if (stopAction == ParticleStopAction::Destroy) engine().Destroy(go);
}

void ParticleSystem::GetParticles(std::vector<Particle>& out) const {
  out.clear();
  if (!playing_ || births_.empty()) return;
  uint32_t first = 0, last = 0;
  if (loop) {
    const double cycleLength = std::max(1e-3, static_cast<double>(duration));
    // Births end at the stop, but who is still alive depends on the present time, so `last` uses
    // this and `first` uses time_. The work thus stays bounded however long a loop has run.
    const double until = stoppedAt_ >= 0 ? std::min(time_, stoppedAt_) : time_;
    const double longest = std::max({0.0f, lifetime.x, lifetime.y});
    last = static_cast<uint32_t>(std::floor(until / cycleLength));
    const double from = std::floor((time_ - longest - cycleLength) / cycleLength);
    first = from > 0 ? static_cast<uint32_t>(from) : 0;
  }
  Particle p;
  for (uint32_t c = first; c <= last; ++c)
    for (uint32_t i = 0; i < births_.size(); ++i) {
      // Births are known without drawing anything: skip the unborn before making their start.
      const double cycleLength = loop ? std::max(1e-3, static_cast<double>(duration)) : 0.0;
      if (cycleLength * c + births_[i] > time_) continue;
      if (Evaluate(StartOf(c, i), time_, p)) out.push_back(p);
    }
}

int ParticleSystem::particleCount() const {
  // Kept per thread so repeated counts reuse its memory.
  static thread_local std::vector<Particle> scratch;
  GetParticles(scratch);
  return static_cast<int>(scratch.size());
}

float ParticleSystem::maxParticleSize() const {
  // No keys means a factor of 1, as in Evaluate. Interpolated sizes never pass the largest key, so
  // checking the keys alone is enough.
  float grow = sizeOverLife.empty() ? 1.0f : 0.0f;
  for (const ParticleSizeKey& k : sizeOverLife) grow = std::max(grow, k.value);
  const Vector3 s = transform()->lossyScale();
  return std::max(std::abs(startSize.x), std::abs(startSize.y)) * grow * std::max(std::abs(s.x), std::abs(s.y));
}

Bounds ParticleSystem::bounds() const {
  Transform* t = transform();
  const Vector3 pos = t->position();
  if (!playing_ || births_.empty()) return {Vector2(pos), {}};
  const Vector3 s = t->lossyScale();
  const double longest = std::max({0.0f, lifetime.x, lifetime.y});
  // No living particle is older than this, and f and g grow with age, so the oldest possible
  // flight bounds the others.
  const double age = std::min(time_, longest);
  double f, g;
  Flight(drag, age, f, g);
  const double fastest = std::max(std::abs(speed.x), std::abs(speed.y));
  const double scale = std::max(std::abs(s.x), std::abs(s.y));
  // Adds the parts as if all pointed the same way, so direction does not matter: speed 2 and
  // gravity 10 after 1 second without drag, at scale 1, reach 2 + 5 = 7, plus emit area and size.
  const double reach = 0.5 * std::hypot(emitArea.x * s.x, emitArea.y * s.y) + fastest * f * scale +
                       std::hypot(gravity.x, gravity.y) * g + maxParticleSize() * 0.75;
  const float e = static_cast<float>(reach);
  return {Vector2(pos), {e, e}};
}

}  // namespace qr
