/*
 * Runs a controller as a state machine and plays the current state's clip through a ClipPlayer.
 * Bind ties the animator to the loaded controller and fills the parameter values, which share
 * their indexes with the controller's parameter list; the parameter setters, PlayAt and Advance
 * call it before they use such an index. Advance checks transitions, moves the clip on and applies
 * the pose. Entering a state raises a serial, by which clip playback can tell that an event
 * switched states.
 */
#include "runtime/animation/Animator.h"

#include <algorithm>
#include <cmath>

#include "runtime/Engine.h"
#include "runtime/GameObject.h"
#include "runtime/Log.h"
#include "runtime/animation/AnimationSystem.h"

namespace qr {

namespace {
const char* TypeWord(AnimatorParameterType t) {
  switch (t) {
    case AnimatorParameterType::Bool: return "bool";
    case AnimatorParameterType::Float: return "float";
    case AnimatorParameterType::Trigger: return "trigger";
  }
  return "?";
}
const std::string kNoState;
}  // namespace

void Animator::SetController(Asset<AnimatorController> c) {
  // Offsets must come off the object before Bind, which clears the player that applied them.
  if (gameObject()) player_.RemoveOffsets(*gameObject());
  controller = std::move(c);
  // Forgetting the bound pointer makes Bind start over even when the same controller is given
  // again.
  bound_ = nullptr;
  Bind();
}

void Animator::Bind() {
  const AnimatorController* c = controller.Get();
  // Repeated calls cost one pointer comparison; only a different controller resets the parameters
  // and the state.
  if (c == bound_) return;
  bound_ = c;
  values_.clear();
  state_ = -1;
  player_.Clear();
  if (!c) return;
  for (auto& p : c->parameters) values_.push_back({p.defaultBool, p.defaultFloat});
  if (c->defaultState >= 0) EnterState(c->defaultState, 0);
}

void Animator::EnterState(int index, float normalizedTime) {
  state_ = index;
  ++stateSerial_;
  const AnimatorState& s = bound_->states[static_cast<size_t>(index)];
  // The start is given in clip lengths: 0.5 of a 2 s clip begins at 1 s. The player is handed a
  // pointer to the clip inside the bound controller.
  player_.Begin(&s.clip, s.clip.loop, normalizedTime * s.clip.length,
                "state " + Quote(s.name) + " of " + bound_->path);
  // Nothing of the cycle offset is applied yet, so the next Advance shifts the new state by its
  // parameter's full value.
  cycleOffset_ = 0;
}

int Animator::Param(std::string_view name, AnimatorParameterType type) const {
  const AnimatorController* c = bound_ ? bound_ : controller.Get();
  int i = c ? c->FindParameter(name) : -1;
  if (i >= 0 && c->parameters[static_cast<size_t>(i)].type == type) return i;
  std::string key(name);
  // Warnings are remembered by name alone, so a name that was already reported as missing is not
  // reported again for a wrong type.
  if (std::find(warned_.begin(), warned_.end(), key) == warned_.end()) {
    warned_.push_back(key);
    std::string who = "Animator on " + Quote(gameObject() ? gameObject()->name() : std::string("?"));
    if (!c) Log::Warning(who + ": no controller, so no parameter " + Quote(name));
    else if (i < 0) Log::Warning(who + ": parameter " + Quote(name) + " does not exist in " + c->path);
    else
      Log::Warning(who + ": parameter " + Quote(name) + " is a " + TypeWord(c->parameters[static_cast<size_t>(i)].type) +
                   ", not a " + TypeWord(type));
  }
  return -1;
}

void Animator::SetBool(std::string_view name, bool value) {
  Bind();
  if (int i = Param(name, AnimatorParameterType::Bool); i >= 0) values_[static_cast<size_t>(i)].b = value;
}
bool Animator::GetBool(std::string_view name) const {
  int i = Param(name, AnimatorParameterType::Bool);
  // Getters do not bind. Until something else has, values_ is empty and the answer is false,
  // whatever default the file gives.
  return i >= 0 && static_cast<size_t>(i) < values_.size() && values_[static_cast<size_t>(i)].b;
}
void Animator::SetFloat(std::string_view name, float value) {
  Bind();
  if (int i = Param(name, AnimatorParameterType::Float); i >= 0) values_[static_cast<size_t>(i)].f = value;
}
float Animator::GetFloat(std::string_view name) const {
  int i = Param(name, AnimatorParameterType::Float);
  return i >= 0 && static_cast<size_t>(i) < values_.size() ? values_[static_cast<size_t>(i)].f : 0.0f;
}
// A trigger shares the bool slot and stays set over any number of frames until a transition
// consumes it or ResetTrigger clears it.
void Animator::SetTrigger(std::string name) {
  Bind();
  if (int i = Param(name, AnimatorParameterType::Trigger); i >= 0) values_[static_cast<size_t>(i)].b = true;
}
void Animator::ResetTrigger(std::string name) {
  Bind();
  if (int i = Param(name, AnimatorParameterType::Trigger); i >= 0) values_[static_cast<size_t>(i)].b = false;
}
bool Animator::GetTrigger(std::string_view name) const {
  int i = Param(name, AnimatorParameterType::Trigger);
  return i >= 0 && static_cast<size_t>(i) < values_.size() && values_[static_cast<size_t>(i)].b;
}
bool Animator::HasParameter(std::string_view name) const {
  const AnimatorController* c = bound_ ? bound_ : controller.Get();
  return c && c->FindParameter(name) >= 0;
}

void Animator::Play(std::string stateName) { PlayAt(stateName, 0); }

void Animator::PlayAt(std::string_view stateName, float normalizedTime) {
  Bind();
  int i = bound_ ? bound_->FindState(stateName) : -1;
  if (i < 0) {
    Log::Warning("Animator on " + Quote(gameObject() ? gameObject()->name() : std::string("?")) + ": no state " +
                 Quote(stateName) + (bound_ ? " in " + bound_->path : std::string(" (no controller)")));
    return;
  }
  // Naming the state already playing restarts it, as no check for the same state is made.
  EnterState(i, normalizedTime);
}

const std::string& Animator::CurrentStateName() const {
  if (!bound_ || state_ < 0) return kNoState;
  return bound_->states[static_cast<size_t>(state_)].name;
}

bool Animator::IsInState(std::string_view name) const { return CurrentStateName() == name && state_ >= 0; }

bool Animator::Holds(const AnimatorTransition& t) const {
  // The time is not wrapped, so an exit time of 2 on a looping clip waits for two full rounds. The
  // small tolerance accepts a time that rounding left just short.
  if (t.hasExitTime && player_.NormalizedTime() + 1e-6f < t.exitTime) return false;
  // All conditions must hold; a transition without conditions passes here.
  for (const AnimatorCondition& c : t.conditions) {
    const Value& v = values_[static_cast<size_t>(c.parameter)];
    switch (c.mode) {
      case AnimatorConditionMode::BoolEquals:
        if (v.b != c.boolValue) return false;
        break;
      case AnimatorConditionMode::FloatGreater:
        if (!(v.f > c.threshold)) return false;
        break;
      case AnimatorConditionMode::FloatLess:
        if (!(v.f < c.threshold)) return false;
        break;
      case AnimatorConditionMode::TriggerSet:
        if (!v.b) return false;
        break;
    }
  }
  return true;
}

bool Animator::CheckTransitions() {
  // "Any state" transitions first, then the current state's own, each group in file order.
  for (int pass = 0; pass < 2; ++pass) {
    for (const AnimatorTransition& t : bound_->transitions) {
      if (pass == 0) {
        if (t.from != AnimatorTransition::kAnyState) continue;
        // Without this check an any-state transition on a bool that stays true would restart its
        // own target every frame.
        if (t.to == state_ && !t.canTransitionToSelf) continue;
      } else if (t.from != state_) {
        continue;
      }
      if (!Holds(t)) continue;
      // Only the transition that fires uses up its triggers; one that failed another condition
      // leaves them set.
      for (const AnimatorCondition& c : t.conditions)
        if (c.mode == AnimatorConditionMode::TriggerSet) values_[static_cast<size_t>(c.parameter)].b = false;
      EnterState(t.to, 0);
      return true;
    }
  }
  return false;
}

void Animator::Advance(float deltaSeconds) {
  if (!isActiveAndEnabled() || IsDestroyRequested()) return;
  Bind();
  if (!bound_ || state_ < 0) return;
  CheckTransitions();
  const AnimatorState& s = bound_->states[static_cast<size_t>(state_)];
  if (s.cycleOffsetParameter >= 0) {
    // The offset follows its parameter: a change shifts the clip forward by the difference, within one cycle.
    const float want = values_[static_cast<size_t>(s.cycleOffsetParameter)].f;
    if (want != cycleOffset_ && std::isfinite(want)) {
      // Going from 0.75 to 0.25 gives -0.5, which becomes 0.5: the clip skips half its length
      // forward, never back.
      double shift = std::fmod(static_cast<double>(want) - cycleOffset_, 1.0);
      if (shift < 0) shift += 1;
      player_.Skip(shift * s.clip.length);
      cycleOffset_ = want;
    }
  }
  float paced = 1;
  // A negative parameter holds the clip still instead of playing it backwards.
  if (s.speedParameter >= 0) paced = std::max(0.0f, values_[static_cast<size_t>(s.speedParameter)].f);
  const long long serial = stateSerial_;
  // An event fired in here may call Play, disable the animator or request its destruction; the
  // callback then returns false, so the player can tell that this advance is outdated.
  player_.Advance(static_cast<double>(deltaSeconds) * speed * s.speed * paced, *this, [this, serial] {
    return serial == stateSerial_ && isActiveAndEnabled() && !IsDestroyRequested();
  });
  if (IsDestroyRequested() || !gameObject()) return;
  player_.Apply(*gameObject());
}

void Animator::Awake() { Bind(); }

void Animator::OnEnable() {
  if (auto* sys = engine().GetSystem<AnimationSystem>()) sys->Add(this);
}

void Animator::OnDisable() {
  if (auto* sys = engine().GetSystem<AnimationSystem>()) sys->Remove(this);
}

void Animator::OnDestroy() {
  // Remove ignores an animator that is not listed, so this may follow OnDisable.
  if (auto* sys = engine().GetSystem<AnimationSystem>()) sys->Remove(this);
}

}  // namespace qr
