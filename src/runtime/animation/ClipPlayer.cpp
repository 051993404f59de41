/*
 * Turns a clip and a running clock into events and a pose on one object. Begin sets the clock,
 * Advance moves it and collects the events passed over, and FireEvent hands those to matching
 * components. Apply then samples the curves at the wrapped or clamped time. The two halves share
 * only the clip and the clock, so Apply shows whatever the last Advance, or an event's receiver,
 * left there. Offsets outlive both Begin and Clear, which lets a new clip replace the old pose,
 * while stopping altogether takes RemoveOffsets.
 */
#include "runtime/animation/ClipPlayer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "runtime/Engine.h"
#include "runtime/GameObject.h"
#include "runtime/Log.h"
#include "runtime/Registry.h"

namespace qr {

namespace {
// Clip time counts as having reached a key this close to it: 25 frames of 0.02 s add up to a hair below 0.5 in
// floating point, and an event at 0.5 should still fire in the 25th frame.
constexpr double kTimeSlack = 1e-6;

// %g drops trailing zeros, so half a second reads 0.5 and not 0.500000.
std::string Seconds(float t) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", t);
  return buf;
}
}  // namespace

// Clearing the reported events lets a missing receiver be logged again after each start.
void ClipPlayer::Begin(const AnimationClip* clip, bool loop, float startTime, std::string label) {
  clip_ = clip;
  loop_ = loop;
  elapsed_ = std::max(0.0f, startTime);
  fresh_ = true;
  label_ = std::move(label);
  reportedEvents_.clear();
}

void ClipPlayer::Clear() {
  clip_ = nullptr;
  elapsed_ = 0;
  fresh_ = false;
}

// A loop wraps, so 2.5 s into a 1 s clip gives 0.5, and exactly 1 s gives 0.
float ClipPlayer::ClipTime() const {
  if (!clip_) return 0;
  double length = clip_->length;
  if (length <= 0) return 0;
  if (loop_) return static_cast<float>(std::fmod(elapsed_, length));
  return static_cast<float>(std::min(elapsed_, length));
}

float ClipPlayer::NormalizedTime() const {
  if (!clip_) return 0;
  if (clip_->length <= 0) return fresh_ ? 0.0f : 1.0f;
  return static_cast<float>(elapsed_ / clip_->length);
}

// The fresh check keeps a clip of length 0, or one started at its end, unfinished until an Advance
// has had the chance to fire its events.
bool ClipPlayer::Finished() const {
  return clip_ && !loop_ && !fresh_ && elapsed_ >= clip_->length - kTimeSlack;
}

// Leaves fresh_ alone, so an event exactly at the time skipped to still fires in the first
// Advance. The negated test also turns NaN away.
void ClipPlayer::Skip(double seconds) {
  if (!clip_ || !(seconds > 0) || !std::isfinite(seconds)) return;
  elapsed_ += seconds;
  if (!loop_) elapsed_ = std::min<double>(elapsed_, clip_->length);
}

void ClipPlayer::Advance(double dt, Component& owner, const std::function<bool()>& stillPlaying) {
  if (!clip_) return;
  if (!(dt >= 0) || !std::isfinite(dt)) dt = 0;
  const double length = clip_->length;
  const double a = elapsed_;
  double b = a + dt;
  const bool inclusive = fresh_;
  fresh_ = false;
  const bool cycles = loop_ && length > 0;
  // The inner max keeps time from running backwards when the clip was started beyond its length.
  if (!cycles) b = std::min(b, std::max<double>(length, a));
  // Stored before any event fires, so a receiver that calls Begin does not have its new time
  // overwritten.
  elapsed_ = b;
  if (clip_->events.empty()) return;

  struct Hit {
    double at;
    size_t index;
  };
  std::vector<Hit> hits;
  const auto& events = clip_->events;
  for (size_t i = 0; i < events.size(); ++i) {
    const double e = events[i].time;
    if (cycles) {
      // Event i happens at e + k * length for k = 0, 1, ...; take the k whose moment falls in this advance.
      double kmin = inclusive ? std::ceil((a - e - kTimeSlack) / length) : std::floor((a - e + kTimeSlack) / length) + 1;
      // With length 1, an event at 0.25 and an advance from 0.9 to 2.3, kmin is 1 and kmax is 2,
      // giving hits at 1.25 and 2.25.
      double kmax = std::floor((b - e + kTimeSlack) / length);
      // On a first advance from 0, an event at the clip's very end gives k = -1, a moment before
      // the clip began.
      kmin = std::max(kmin, 0.0);
      if (!std::isfinite(kmin) || !std::isfinite(kmax) || kmax < kmin) continue;
      // Counted in an integer: past 2^53 cycles adding one to a double changes nothing, and a loop over k itself
      // would never end (a clip a hair long that loops reaches that in one frame).
      const int count = static_cast<int>(std::min(kmax - kmin + 1, static_cast<double>(kMaxCyclesPerAdvance)));
      // When the cap cuts the count, the earliest cycles are kept.
      for (int n = 0; n < count; ++n) hits.push_back({e + (kmin + n) * length, i});
    } else {
      // The slack is on both ends: an event fired slightly early, at the end of one advance, is
      // not fired again at the start of the next.
      bool after = inclusive ? e >= a - kTimeSlack : e > a + kTimeSlack;
      if (after && e <= b + kTimeSlack) hits.push_back({e, i});
    }
  }
  // Hits were gathered event by event, so cycles are interleaved here; stable order keeps
  // simultaneous events as the clip lists them.
  std::stable_sort(hits.begin(), hits.end(), [](const Hit& x, const Hit& y) { return x.at < y.at; });
  const AnimationClip* playing = clip_;
  for (const Hit& h : hits) {
    FireEvent(events[h.index], h.index, owner);
    // The pointer test catches a switch to another clip or a Clear. A restart of the same clip
    // leaves it equal, so stillPlaying has to tell of that.
    if (!stillPlaying() || clip_ != playing) return;
  }
}

// Calls the operation on every live component that has it, not just the first.
void ClipPlayer::FireEvent(const AnimationEvent& e, size_t index, Component& owner) {
  GameObject* go = owner.gameObject();
  if (!go) return;
  // A copy: a receiver may add components to its object.
  std::vector<std::shared_ptr<Component>> components = go->components();
  bool received = false;
  for (auto& c : components) {
    if (!c || c->IsDestroyed() || c->IsDestroyRequested()) continue;
    const TypeInfo* type = c->type();
    if (!type) continue;
    if (!e.component.empty() && type->name != e.component) continue;
    const OperationInfo* op = type->FindOperation(e.operation);
    if (!op) continue;
    OpArg arg;
    // A component whose operation cannot take the argument is passed over and does not count as a
    // receiver.
    if (!DecodeOpArg(e.argument, op->arg, arg)) continue;
    received = true;
    op->Call(*c, arg);
    if (owner.IsDestroyRequested()) return;
  }
  if (!received && std::find(reportedEvents_.begin(), reportedEvents_.end(), index) == reportedEvents_.end()) {
    reportedEvents_.push_back(index);
    Log::Error("Animation event " + Quote(e.operation) + " at " + Seconds(e.time) + " s of " + label_ +
               " has no receiver: no component on " + Quote(go->name()) + " has the operation" +
               (e.component.empty() ? "" : " (looked for " + e.component + ")"));
  }
}

Asset<Sprite> ClipPlayer::ResolveSprite(GameObject& go, const std::string& path) {
  auto it = sprites_.find(path);
  if (it != sprites_.end()) return it->second;
  std::vector<std::string> errors;
  Asset<Sprite> sprite = go.engine().assets().Load<Sprite>(path, errors);
  for (auto& e : errors) Log::Error(label_ + ": " + e);
  // Failures are remembered too, so a missing picture is reported once, not every frame.
  sprites_[path] = sprite;
  return sprite;
}

const std::vector<IAnimatedVisual*>& ClipPlayer::VisualsOf(GameObject& go) {
  // The list holds raw pointers, so it must be rebuilt when the components change as well as when
  // the object does.
  if (visualsOf_ != &go || visualsSerial_ != go.componentsSerial()) {
    visuals_ = go.GetComponents<IAnimatedVisual>();
    visualsOf_ = &go;
    visualsSerial_ = go.componentsSerial();
  }
  return visuals_;
}

void ClipPlayer::Apply(GameObject& go) {
  if (!clip_) return;
  const float t = ClipTime();
  Transform* tr = go.transform();

  // Only the difference is written, so movement by other code survives: at x = 10 with 2 applied,
  // a new value of 3 gives 11. A clip without this curve counts as zero, which removes the
  // previous clip's offset.
  Vector2 position = clip_->position.empty() ? Vector2{} : clip_->position.Evaluate(t);
  if (position != appliedPosition_) {
    Vector3 p = tr->localPosition();
    tr->SetLocalPosition({p.x - appliedPosition_.x + position.x, p.y - appliedPosition_.y + position.y, p.z});
    appliedPosition_ = position;
  }

  float rotation = clip_->rotation.empty() ? 0.0f : clip_->rotation.Evaluate(t);
  if (rotation != appliedRotation_) {
    tr->SetLocalRotation(tr->localRotation() * Quaternion::FromZDegrees(rotation - appliedRotation_));
    appliedRotation_ = rotation;
  }

  if (!clip_->scale.empty()) {
    Vector2 f = clip_->scale.Evaluate(t);
    Vector3 now = tr->localScale();
    if (!scaleApplied_) {
      baseScale_ = now;
    } else if (now != lastWrittenScale_) {
      // Someone else rescaled the object since: take that as the new base where it can be recovered.
      if (appliedScale_.x != 0) baseScale_.x = now.x / appliedScale_.x;
      // If the last factor was 0.5 and the scale now reads 3, the base becomes 6. A factor of 0
      // cannot be divided out, so that axis keeps its old base.
      if (appliedScale_.y != 0) baseScale_.y = now.y / appliedScale_.y;
      baseScale_.z = now.z;
    }
    Vector3 target{baseScale_.x * f.x, baseScale_.y * f.y, baseScale_.z};
    if (target != now) tr->SetLocalScale(target);
    lastWrittenScale_ = target;
    appliedScale_ = f;
    scaleApplied_ = true;
  } else if (scaleApplied_) {
    // The base is put back only if the scale is still the one written here; a scale set by other
    // code stays.
    if (tr->localScale() == lastWrittenScale_) tr->SetLocalScale(baseScale_);
    scaleApplied_ = false;
    appliedScale_ = {1, 1};
  }

  const bool hasColor = !clip_->color.empty();
  // The same slack as events: a picture keyed at 0.5 shows in the frame whose event at 0.5 fires.
  const int sprite = clip_->SpriteIndexAt(t + static_cast<float>(kTimeSlack));
  // The clip is compared too, because the same index in another clip may mean another picture.
  const bool newSprite = sprite >= 0 && (sprite != appliedSprite_ || clip_ != appliedSpriteClip_);
  if (!hasColor && !newSprite) return;
  const std::vector<IAnimatedVisual*>& visuals = VisualsOf(go);
  if (hasColor) {
    Color c = clip_->color.Evaluate(t);
    for (IAnimatedVisual* v : visuals) v->SetAnimatedColor(c);
  }
  if (newSprite) {
    Asset<Sprite> s = ResolveSprite(go, clip_->sprites[static_cast<size_t>(sprite)].sprite);
    if (s)
      for (IAnimatedVisual* v : visuals) v->SetAnimatedSprite(s);
    // Recorded even if loading failed: the previous picture stays until another key is reached.
    appliedSprite_ = sprite;
    appliedSpriteClip_ = clip_;
  }
}

// Subtracts what was applied instead of restoring a saved pose, so other code's movement is kept.
// Colour and picture stay as they are, but forgetting the sprite index makes the next Apply send
// its picture again.
void ClipPlayer::RemoveOffsets(GameObject& go) {
  Transform* tr = go.transform();
  if (appliedPosition_ != Vector2{}) {
    Vector3 p = tr->localPosition();
    tr->SetLocalPosition({p.x - appliedPosition_.x, p.y - appliedPosition_.y, p.z});
    appliedPosition_ = {};
  }
  if (appliedRotation_ != 0) {
    tr->SetLocalRotation(tr->localRotation() * Quaternion::FromZDegrees(-appliedRotation_));
    appliedRotation_ = 0;
  }
  if (scaleApplied_) {
    if (tr->localScale() == lastWrittenScale_) tr->SetLocalScale(baseScale_);
    scaleApplied_ = false;
    appliedScale_ = {1, 1};
  }
  appliedSprite_ = -1;
  appliedSpriteClip_ = nullptr;
}

}  // namespace qr
