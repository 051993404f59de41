#include "runtime/animation/AnimatorController.h"

#include <algorithm>
#include <cstdio>
#include <cmath>

#include "runtime/Codec.h"
#include "runtime/Registry.h"

namespace qr {
namespace fs = std::filesystem;

int AnimatorController::FindState(std::string_view name) const {
  for (size_t i = 0; i < states.size(); ++i)
    if (states[i].name == name) return static_cast<int>(i);
  return -1;
}

int AnimatorController::FindParameter(std::string_view name) const {
  for (size_t i = 0; i < parameters.size(); ++i)
    if (parameters[i].name == name) return static_cast<int>(i);
  return -1;
}

namespace {

constexpr int kFormatVersion = 1;
constexpr const char* kAnyState = "AnyState";

// Numbers in messages as the author would write them (0.3, not 0.30000001192092896).
std::string Num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

bool IsCommentKey(const std::string& k) { return k == "comment" || k.rfind("//", 0) == 0; }

// Reports keys of `j` that are not in `allowed`: a typo in a key would otherwise silently fall back to a default.
void CheckKeys(const json& j, std::initializer_list<const char*> allowed, const std::string& path, const char* what,
               CompileContext& ctx) {
  for (auto& [k, v] : j.items()) {
    if (IsCommentKey(k)) continue;
    bool known = false;
    for (const char* a : allowed) known |= k == a;
    if (!known) ctx.Error(path + "." + k, std::string("unknown key of ") + what);
  }
}

bool GetNumber(const json& j, const char* key, const std::string& path, CompileContext& ctx, float& out,
               bool required, float minValue = -INFINITY) {
  if (!j.contains(key)) {
    if (required) ctx.Error(path, std::string("missing \"") + key + "\"");
    return !required;
  }
  const json& v = j[key];
  if (!v.is_number()) return ctx.Error(path + "." + key, "expected a number, got " + JsonTypeName(v)), false;
  float f = v.get<float>();
  if (!std::isfinite(f) || f < minValue) {
    ctx.Error(path + "." + key, "expected a number of at least " + Num(minValue) + ", got " + v.dump());
    return false;
  }
  out = f;
  return true;
}

bool GetBool(const json& j, const char* key, const std::string& path, CompileContext& ctx, bool& out) {
  if (!j.contains(key)) return true;
  if (!j[key].is_boolean())
    return ctx.Error(path + "." + key, "expected true or false, got " + JsonTypeName(j[key])), false;
  out = j[key].get<bool>();
  return true;
}

bool GetName(const json& j, const char* key, const std::string& path, CompileContext& ctx, std::string& out) {
  if (!j.contains(key)) return ctx.Error(path, std::string("missing \"") + key + "\""), false;
  if (!j[key].is_string() || j[key].get<std::string>().empty())
    return ctx.Error(path + "." + key, "expected a non-empty string, got " + JsonTypeName(j[key])), false;
  out = j[key].get<std::string>();
  return true;
}

template <class T>
bool DecodeKeyValue(const json& j, const std::string& path, CompileContext& ctx, T& out) {
  if constexpr (std::is_same_v<T, float>) {
    if (!j.is_number()) return ctx.Error(path, "expected a number, got " + JsonTypeName(j)), false;
    out = j.get<float>();
    return true;
  } else if constexpr (std::is_same_v<T, Vector2>) {
    float v[2] = {0, 0};
    if (!DecodeVector(j, 2, 2, v, path, ctx)) return false;
    out = {v[0], v[1]};
    return true;
  } else {
    return DecodeColor(j, out, path, ctx);
  }
}

// Key times must rise and stay inside the clip; `length` < 0 means the clip's length is not yet known.
bool CheckTime(const json& j, const std::string& path, CompileContext& ctx, float previous, float& time) {
  if (!j.is_number()) return ctx.Error(path, "expected a time in seconds, got " + JsonTypeName(j)), false;
  time = j.get<float>();
  if (!std::isfinite(time) || time < 0)
    return ctx.Error(path, "expected a time of at least 0 seconds, got " + j.dump()), false;
  if (time < previous)
    return ctx.Error(path, "times must not decrease: " + j.dump() + " comes after " + Num(previous)), false;
  return true;
}

// A curve is a list of keys, or {"interpolation": "linear"|"step", "keys": [...]}; a key is {"time": t, "value": v}.
template <class T>
bool ParseCurve(const json& j, const std::string& path, CompileContext& ctx, Curve<T>& out) {
  const json* keys = &j;
  std::string keysPath = path;
  if (j.is_object()) {
    CheckKeys(j, {"interpolation", "keys"}, path, "a curve", ctx);
    if (j.contains("interpolation")) {
      const json& m = j["interpolation"];
      if (m == "linear") out.interpolation = CurveInterpolation::Linear;
      else if (m == "step") out.interpolation = CurveInterpolation::Step;
      else ctx.Error(path + ".interpolation", "expected \"linear\" or \"step\", got " + JsonTypeName(m));
    }
    if (!j.contains("keys")) return ctx.Error(path, "missing \"keys\""), false;
    keys = &j["keys"];
    keysPath = path + ".keys";
  }
  if (!keys->is_array() || keys->empty())
    return ctx.Error(keysPath, "expected a non-empty array of {\"time\", \"value\"} keys, got " + JsonTypeName(*keys)),
           false;
  bool ok = true;
  float previous = 0;
  for (size_t i = 0; i < keys->size(); ++i) {
    const json& k = (*keys)[i];
    std::string kp = keysPath + "[" + std::to_string(i) + "]";
    if (!k.is_object()) {
      ctx.Error(kp, "expected a {\"time\", \"value\"} key, got " + JsonTypeName(k));
      ok = false;
      continue;
    }
    CheckKeys(k, {"time", "value"}, kp, "a key", ctx);
    typename Curve<T>::Key key;
    if (!k.contains("time") || !k.contains("value")) {
      ctx.Error(kp, "a key needs \"time\" and \"value\"");
      ok = false;
      continue;
    }
    if (!CheckTime(k["time"], kp + ".time", ctx, previous, key.time)) {
      ok = false;
      continue;
    }
    previous = key.time;
    if (!DecodeKeyValue(k["value"], kp + ".value", ctx, key.value)) {
      ok = false;
      continue;
    }
    out.keys.push_back(key);
  }
  return ok;
}

// Does some registered component type (or the named one) have the operation and accept the argument?
void CheckEvent(const AnimationEvent& e, const std::string& path, CompileContext& ctx) {
  const Registry& registry = ctx.registry();
  std::vector<const TypeInfo*> candidates;
  if (!e.component.empty()) {
    const TypeInfo* t = registry.Find(e.component);
    if (!t) return ctx.Error(path + ".component", "unknown component type " + Quote(e.component));
    candidates.push_back(t);
  } else {
    candidates = registry.Types();
  }
  bool found = false, accepted = false;
  for (const TypeInfo* t : candidates) {
    const OperationInfo* op = t->FindOperation(e.operation);
    if (!op) continue;
    found = true;
    OpArg arg;
    accepted |= DecodeOpArg(e.argument, op->arg, arg);
  }
  if (!found) {
    ctx.Error(path + ".operation", e.component.empty()
                                       ? "no component type has an operation " + Quote(e.operation)
                                       : e.component + " has no operation " + Quote(e.operation));
  } else if (!accepted) {
    ctx.Error(path + (e.argument.is_null() ? ".operation" : ".argument"),
              e.argument.is_null() ? "the operation " + Quote(e.operation) + " needs an \"argument\""
                                   : "the operation " + Quote(e.operation) + " does not take " + JsonTypeName(e.argument));
  }
}

class Parser {
 public:
  Parser(CompileContext& ctx, const fs::path& dataDir) : ctx_(ctx), dataDir_(dataDir) {}

  std::shared_ptr<AnimatorController> Run(const json& doc, const std::string& file) {
    auto c = std::make_shared<AnimatorController>();
    c->path = file;
    if (!doc.is_object()) {
      ctx_.Error("$", "expected an animation object, got " + JsonTypeName(doc));
      return nullptr;
    }
    CheckKeys(doc, {"format", "parameters", "states", "transitions", "defaultState"}, "$", "an animation file", ctx_);
    if (!doc.contains("format")) ctx_.Error("$", "missing \"format\" (the current format is 1)");
    else if (doc["format"] != kFormatVersion)
      ctx_.Error("$.format", "unsupported format " + doc["format"].dump() + " (the current format is 1)");

    if (doc.contains("parameters")) Parameters(doc["parameters"], *c);
    if (!doc.contains("states")) ctx_.Error("$", "missing \"states\"");
    else States(doc["states"], *c);
    c->defaultState = c->states.empty() ? -1 : 0;
    if (doc.contains("defaultState")) {
      const json& d = doc["defaultState"];
      int index = d.is_string() ? c->FindState(d.get<std::string>()) : -1;
      if (index < 0) ctx_.Error("$.defaultState", "expected the name of a state, got " + JsonTypeName(d));
      else c->defaultState = index;
    }
    if (doc.contains("transitions")) Transitions(doc["transitions"], *c);
    if (!ctx_.ok()) return nullptr;
    return c;
  }

 private:
  void Parameters(const json& j, AnimatorController& c) {
    if (!j.is_array()) return ctx_.Error("$.parameters", "expected an array, got " + JsonTypeName(j));
    for (size_t i = 0; i < j.size(); ++i) {
      std::string path = "$.parameters[" + std::to_string(i) + "]";
      const json& p = j[i];
      if (!p.is_object()) {
        ctx_.Error(path, "expected a parameter object, got " + JsonTypeName(p));
        continue;
      }
      CheckKeys(p, {"name", "type", "default"}, path, "a parameter", ctx_);
      AnimatorParameter param;
      if (!GetName(p, "name", path, ctx_, param.name)) continue;
      if (c.FindParameter(param.name) >= 0) ctx_.Error(path + ".name", "duplicate parameter " + Quote(param.name));
      const json type = p.value("type", json());
      if (type == "bool") param.type = AnimatorParameterType::Bool;
      else if (type == "float") param.type = AnimatorParameterType::Float;
      else if (type == "trigger") param.type = AnimatorParameterType::Trigger;
      else {
        ctx_.Error(path + ".type", "expected \"bool\", \"float\" or \"trigger\", got " + JsonTypeName(type));
        continue;
      }
      if (p.contains("default")) {
        const json& d = p["default"];
        if (param.type == AnimatorParameterType::Float) {
          if (d.is_number()) param.defaultFloat = d.get<float>();
          else ctx_.Error(path + ".default", "expected a number, got " + JsonTypeName(d));
        } else {
          if (d.is_boolean()) param.defaultBool = d.get<bool>();
          else ctx_.Error(path + ".default", "expected true or false, got " + JsonTypeName(d));
        }
      }
      c.parameters.push_back(param);
    }
  }

  void States(const json& j, AnimatorController& c) {
    if (!j.is_array()) return ctx_.Error("$.states", "expected an array, got " + JsonTypeName(j));
    for (size_t i = 0; i < j.size(); ++i) {
      std::string path = "$.states[" + std::to_string(i) + "]";
      const json& s = j[i];
      if (!s.is_object()) {
        ctx_.Error(path, "expected a state object, got " + JsonTypeName(s));
        continue;
      }
      CheckKeys(s, {"name", "speed", "clip"}, path, "a state", ctx_);
      AnimatorState state;
      if (!GetName(s, "name", path, ctx_, state.name)) state.name = "#" + std::to_string(i);
      else if (state.name == kAnyState) ctx_.Error(path + ".name", "\"AnyState\" is reserved for transitions");
      else if (c.FindState(state.name) >= 0) ctx_.Error(path + ".name", "duplicate state " + Quote(state.name));
      GetNumber(s, "speed", path, ctx_, state.speed, false, 0);
      if (s.contains("clip")) Clip(s["clip"], path + ".clip", state.clip);
      c.states.push_back(std::move(state));
    }
  }

  void Clip(const json& j, const std::string& path, AnimationClip& clip) {
    if (!j.is_object()) return ctx_.Error(path, "expected a clip object, got " + JsonTypeName(j));
    CheckKeys(j, {"length", "loop", "position", "rotation", "scale", "color", "sprites", "events"}, path, "a clip", ctx_);
    GetBool(j, "loop", path, ctx_, clip.loop);
    bool hasLength = j.contains("length");
    GetNumber(j, "length", path, ctx_, clip.length, false, 0);
    if (j.contains("position")) ParseCurve(j["position"], path + ".position", ctx_, clip.position);
    if (j.contains("rotation")) ParseCurve(j["rotation"], path + ".rotation", ctx_, clip.rotation);
    if (j.contains("scale")) ParseCurve(j["scale"], path + ".scale", ctx_, clip.scale);
    if (j.contains("color")) ParseCurve(j["color"], path + ".color", ctx_, clip.color);
    if (j.contains("sprites")) Sprites(j["sprites"], path + ".sprites", clip);
    if (j.contains("events")) Events(j["events"], path + ".events", clip);

    // Without a length the clip lasts until its last key.
    float last = 0;
    auto lastOf = [&](const auto& curve) {
      if (!curve.keys.empty()) last = std::max(last, curve.keys.back().time);
    };
    lastOf(clip.position);
    lastOf(clip.rotation);
    lastOf(clip.scale);
    lastOf(clip.color);
    if (!clip.sprites.empty()) last = std::max(last, clip.sprites.back().time);
    if (!clip.events.empty()) last = std::max(last, clip.events.back().time);
    if (!hasLength) {
      clip.length = last;
    } else if (last > clip.length + 1e-6f) {
      ctx_.Error(path + ".length", "the clip is " + Num(clip.length) + " s long but has a key or event at " +
                                       Num(last) + " s");
    }
    if (clip.loop && clip.length <= 0 && !clip.events.empty())
      ctx_.Error(path + ".length", "a looping clip with events needs a length above 0");
  }

  void Sprites(const json& j, const std::string& path, AnimationClip& clip) {
    if (!j.is_array()) return ctx_.Error(path, "expected an array of {\"time\", \"sprite\"} keys, got " + JsonTypeName(j));
    float previous = 0;
    for (size_t i = 0; i < j.size(); ++i) {
      std::string kp = path + "[" + std::to_string(i) + "]";
      const json& k = j[i];
      if (!k.is_object()) {
        ctx_.Error(kp, "expected a {\"time\", \"sprite\"} key, got " + JsonTypeName(k));
        continue;
      }
      CheckKeys(k, {"time", "sprite"}, kp, "a sprite key", ctx_);
      SpriteKey key;
      if (!k.contains("time")) {
        ctx_.Error(kp, "missing \"time\"");
        continue;
      }
      if (!CheckTime(k["time"], kp + ".time", ctx_, previous, key.time)) continue;
      previous = key.time;
      if (!GetName(k, "sprite", kp, ctx_, key.sprite)) continue;
      if (!dataDir_.empty()) {
        fs::path p(key.sprite);
        bool inside = !p.is_absolute() && std::none_of(p.begin(), p.end(), [](const fs::path& s) { return s == ".."; });
        if (!inside) ctx_.Error(kp + ".sprite", "sprite paths are relative to the data folder and stay inside it");
        else if (!fs::is_regular_file(dataDir_ / p))
          ctx_.Error(kp + ".sprite", "the reference points nowhere: no sprite file " + Quote(key.sprite));
      }
      clip.sprites.push_back(std::move(key));
    }
  }

  void Events(const json& j, const std::string& path, AnimationClip& clip) {
    if (!j.is_array()) return ctx_.Error(path, "expected an array of events, got " + JsonTypeName(j));
    float previous = 0;
    for (size_t i = 0; i < j.size(); ++i) {
      std::string ep = path + "[" + std::to_string(i) + "]";
      const json& e = j[i];
      if (!e.is_object()) {
        ctx_.Error(ep, "expected an event object, got " + JsonTypeName(e));
        continue;
      }
      CheckKeys(e, {"time", "operation", "component", "argument"}, ep, "an event", ctx_);
      AnimationEvent ev;
      if (!e.contains("time")) {
        ctx_.Error(ep, "missing \"time\"");
        continue;
      }
      if (!CheckTime(e["time"], ep + ".time", ctx_, previous, ev.time)) continue;
      previous = ev.time;
      if (!GetName(e, "operation", ep, ctx_, ev.operation)) continue;
      if (e.contains("component") && !GetName(e, "component", ep, ctx_, ev.component)) continue;
      if (e.contains("argument")) ev.argument = e["argument"];
      CheckEvent(ev, ep, ctx_);
      clip.events.push_back(std::move(ev));
    }
  }

  void Transitions(const json& j, AnimatorController& c) {
    if (!j.is_array()) return ctx_.Error("$.transitions", "expected an array, got " + JsonTypeName(j));
    for (size_t i = 0; i < j.size(); ++i) {
      std::string path = "$.transitions[" + std::to_string(i) + "]";
      const json& t = j[i];
      if (!t.is_object()) {
        ctx_.Error(path, "expected a transition object, got " + JsonTypeName(t));
        continue;
      }
      CheckKeys(t, {"from", "to", "conditions", "exitTime", "canTransitionToSelf"}, path, "a transition", ctx_);
      AnimatorTransition tr;
      std::string from, to;
      if (GetName(t, "from", path, ctx_, from)) {
        if (from == kAnyState) tr.from = AnimatorTransition::kAnyState;
        else if ((tr.from = c.FindState(from)) < 0)
          ctx_.Error(path + ".from", "no state " + Quote(from) + " (or \"AnyState\")");
      }
      if (GetName(t, "to", path, ctx_, to) && (tr.to = c.FindState(to)) < 0)
        ctx_.Error(path + ".to", "no state " + Quote(to));
      if (t.contains("exitTime")) tr.hasExitTime = GetNumber(t, "exitTime", path, ctx_, tr.exitTime, true, 0);
      GetBool(t, "canTransitionToSelf", path, ctx_, tr.canTransitionToSelf);
      if (t.contains("conditions")) Conditions(t["conditions"], path + ".conditions", c, tr);
      if (tr.conditions.empty() && !t.contains("exitTime") && !t.contains("conditions"))
        ctx_.Error(path, "a transition needs \"conditions\" or an \"exitTime\"");
      c.transitions.push_back(std::move(tr));
    }
  }

  void Conditions(const json& j, const std::string& path, const AnimatorController& c, AnimatorTransition& tr) {
    if (!j.is_array()) return ctx_.Error(path, "expected an array of conditions, got " + JsonTypeName(j));
    for (size_t i = 0; i < j.size(); ++i) {
      std::string cp = path + "[" + std::to_string(i) + "]";
      const json& k = j[i];
      if (!k.is_object()) {
        ctx_.Error(cp, "expected a condition object, got " + JsonTypeName(k));
        continue;
      }
      CheckKeys(k, {"parameter", "equals", "greater", "less"}, cp, "a condition", ctx_);
      std::string name;
      if (!GetName(k, "parameter", cp, ctx_, name)) continue;
      AnimatorCondition cond;
      cond.parameter = c.FindParameter(name);
      if (cond.parameter < 0) {
        ctx_.Error(cp + ".parameter", "no parameter " + Quote(name));
        continue;
      }
      const AnimatorParameter& p = c.parameters[static_cast<size_t>(cond.parameter)];
      int tests = static_cast<int>(k.contains("equals")) + static_cast<int>(k.contains("greater")) +
                  static_cast<int>(k.contains("less"));
      switch (p.type) {
        case AnimatorParameterType::Bool:
          cond.mode = AnimatorConditionMode::BoolEquals;
          if (k.contains("greater") || k.contains("less")) {
            ctx_.Error(cp, Quote(name) + " is a bool: compare it with \"equals\"");
            continue;
          }
          if (!GetBool(k, "equals", cp, ctx_, cond.boolValue)) continue;
          break;
        case AnimatorParameterType::Float:
          if (tests != 1 || k.contains("equals")) {
            ctx_.Error(cp, Quote(name) + " is a float: give exactly one of \"greater\" or \"less\"");
            continue;
          }
          cond.mode = k.contains("greater") ? AnimatorConditionMode::FloatGreater : AnimatorConditionMode::FloatLess;
          if (!GetNumber(k, cond.mode == AnimatorConditionMode::FloatGreater ? "greater" : "less", cp, ctx_,
                         cond.threshold, true))
            continue;
          break;
        case AnimatorParameterType::Trigger:
          cond.mode = AnimatorConditionMode::TriggerSet;
          if (tests != 0) {
            ctx_.Error(cp, Quote(name) + " is a trigger: the condition is just {\"parameter\": " + Quote(name) + "}");
            continue;
          }
          break;
      }
      tr.conditions.push_back(cond);
    }
  }

  CompileContext& ctx_;
  fs::path dataDir_;
};

}  // namespace

std::shared_ptr<AnimatorController> ParseAnimatorController(const json& doc, const std::string& file,
                                                            std::vector<std::string>& errors, const fs::path& dataDir) {
  CompileContext ctx(file, Registry::Global(), nullptr, nullptr);
  auto c = Parser(ctx, dataDir).Run(doc, file);
  errors.insert(errors.end(), ctx.errors().begin(), ctx.errors().end());
  return ctx.ok() ? c : nullptr;
}

std::shared_ptr<AnimatorController> ParseAnimatorControllerText(std::string_view text, const std::string& file,
                                                                std::vector<std::string>& errors,
                                                                const fs::path& dataDir) {
  json doc;
  std::string reason;
  if (!ParseJsonText(text, doc, reason)) {
    errors.push_back(file + ": $: " + reason);
    return nullptr;
  }
  return ParseAnimatorController(doc, file, errors, dataDir);
}

}  // namespace qr
