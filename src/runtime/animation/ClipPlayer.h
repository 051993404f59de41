#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "runtime/Assets.h"
#include "runtime/Math.h"
#include "runtime/Sprite.h"
#include "runtime/animation/AnimationClip.h"

namespace qr {

class Component;
class GameObject;

// Plays one clip on one object: keeps the clip time, fires the clip's events as time crosses them and applies the
// pose. Shared by Animator and SkeletonAnimation; not a component itself.
//
// Timing: Advance(dt) moves the time from t to t + dt. An event at time e fires when e lies in (t, t + dt] -- or in
// [0, dt] for the first advance after Begin, so an event at 0 fires in the first frame a clip plays. A looping clip
// fires each event once per cycle, in time order, even when one advance spans several cycles (at most
// kMaxCyclesPerAdvance). A clip that does not loop stops at its length and fires nothing more.
class ClipPlayer {
 public:
  static constexpr int kMaxCyclesPerAdvance = 64;

  // Starts `clip` at `startTime` seconds; `label` names the clip in log lines ("state \"Walk\" of animations/x.json").
  void Begin(const AnimationClip* clip, bool loop, float startTime, std::string label);
  void Clear();

  const AnimationClip* clip() const { return clip_; }
  bool loop() const { return loop_; }
  void SetLoop(bool loop) { loop_ = loop; }
  // Seconds since Begin (not wrapped), and the time inside the clip.
  double elapsed() const { return elapsed_; }
  float ClipTime() const;
  // Elapsed time in clip lengths (0 for a clip of length 0 that has not been advanced, else >= 1 once advanced).
  float NormalizedTime() const;
  bool Finished() const;  // a clip that does not loop has reached its length

  // Advances and fires events on `owner`'s object. `stillPlaying` is asked after every event; once it says no (an
  // event changed the state, disabled or destroyed the owner) the remaining events of this advance are dropped.
  void Advance(double dt, Component& owner, const std::function<bool()>& stillPlaying);
  // Moves the time on by `seconds` without firing the events passed over (a cycle offset, not playing).
  void Skip(double seconds);

  // Writes the pose at the current time onto `go` (and its IAnimatedVisual components).
  void Apply(GameObject& go);
  // Takes back the transform offsets this player applied (when its animator stops or switches to a still state).
  void RemoveOffsets(GameObject& go);

 private:
  void FireEvent(const AnimationEvent& e, size_t index, Component& owner);
  Asset<Sprite> ResolveSprite(GameObject& go, const std::string& path);

  const AnimationClip* clip_ = nullptr;
  bool loop_ = false;
  bool fresh_ = false;
  double elapsed_ = 0;
  std::string label_;
  // What was applied last, so that the next frame replaces it instead of adding to it.
  Vector2 appliedPosition_;
  float appliedRotation_ = 0;
  Vector2 appliedScale_{1, 1};
  Vector3 baseScale_{1, 1, 1};
  Vector3 lastWrittenScale_{1, 1, 1};
  bool scaleApplied_ = false;
  int appliedSprite_ = -1;
  const AnimationClip* appliedSpriteClip_ = nullptr;
  // The object's animated visuals, looked up again only when its components change (a colour curve writes them
  // every frame).
  const std::vector<IAnimatedVisual*>& VisualsOf(GameObject& go);
  const GameObject* visualsOf_ = nullptr;
  unsigned long long visualsSerial_ = 0;
  std::vector<IAnimatedVisual*> visuals_;
  std::map<std::string, Asset<Sprite>> sprites_;
  std::vector<size_t> reportedEvents_;  // events already reported as having no receiver
};

}  // namespace qr
