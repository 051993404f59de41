/*
 * Turns the JSON text of an animation file into an AnimatorController. The registered records and
 * the curve codec first read the text into plain structs that mirror the file; Builder then checks
 * what a single field cannot show, such as names that refer to each other, key order and event
 * operations, and replaces names by indexes. Problems are collected in the CompileContext with
 * their path in the file, so one pass can report several, and any of them makes the result null.
 */
#include "runtime/animation/AnimatorController.h"

#include <algorithm>
#include <cstdio>
#include <cmath>

#include "runtime/Codec.h"

namespace qr {
namespace fs = std::filesystem;

// A linear search that returns the first match, or -1. Transitions store these indexes, so the
// order of states must not change once they are built.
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

// The word a file writes in a transition's "from"; the built transition holds the index constant
// of the same name instead. No state may be called this.
constexpr const char* kAnyState = "AnyState";
const DataFileKind kAnimationFile{"an animation file"};
// A looping clip that calls operations must last at least this long: a shorter loop would call them thousands of
// times in one frame.
constexpr float kMinEventLoop = 0.01f;

// Numbers in messages as the author would write them (0.3, not 0.30000001192092896).
std::string Num(double v) {
  char buf[32];
  // %g keeps six significant digits, which is what hides the float's rounding tail, and its output
  // fits the buffer easily.
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

// ---- the file as written ----------------------------------------------------------------------------------------

template <class T>
struct KeyFile {
  float time = 0;
  T value{};
};

// A curve is a list of keys, or {"interpolation": "linear"|"step", "keys": [...]}.
template <class T>
struct CurveFile {
  CurveInterpolation interpolation = CurveInterpolation::Linear;
  std::vector<KeyFile<T>> keys;
  // Kept only so that error paths match the form the author used.
  bool longForm = false;  // written as an object, so its keys sit under "keys"
};

struct ClipFile {
  float length = -1;  // -1: not given, the clip lasts until its last key
  bool loop = false;
  CurveFile<Vector2> position;
  CurveFile<float> rotation;
  CurveFile<Vector2> scale;
  CurveFile<Color> color;
  std::vector<SpriteKey> sprites;
  std::vector<AnimationEvent> events;
};

// A defaultValue of kind None means the file gave no default, and the parameter then starts as
// false or 0.
struct ParameterFile {
  std::string name;
  AnimatorParameterType type = AnimatorParameterType::Bool;
  DataScalar defaultValue;
};

struct StateFile {
  std::string name;
  float speed = 1;
  // Empty means that no parameter drives the value.
  std::string speedParameter, cycleOffsetParameter;
  ClipFile clip;
};

struct ConditionFile {
  std::string parameter;
  // Which of the three may be given depends on the parameter's type, which is not known until
  // Builder looks the parameter up.
  DataScalar equals, greater, less;
};

struct TransitionFile {
  std::string from, to;
  std::vector<ConditionFile> conditions;
  // Tells an empty "conditions" list from a missing one, since the vector is empty in both cases.
  // The parser fills it from the raw JSON.
  bool hasConditions = false;
  float exitTime = -1;  // -1: none
  bool canTransitionToSelf = false;
};

struct AnimatorFile {
  std::vector<ParameterFile> parameters;
  std::vector<StateFile> states;
  std::vector<TransitionFile> transitions;
  std::string defaultState;
};

}  // namespace

template <class T>
struct CodecFor<CurveFile<T>> {
  // Reads a curve in two stages. compile checks the JSON and parks the result in a CompiledValue:
  // the keys in items[0], the interpolation in integer and the long-form mark in number. assign
  // later unpacks the same three slots into a CurveFile, so the two must agree on their use.
  static const ValueCodec& Get() {
    static const ValueCodec codec = [] {
      ValueCodec c;
      c.what = "a curve";
      c.element = &CodecOf<std::vector<KeyFile<T>>>();
      c.compile = [](const ValueCodec& self, const Json& j, const std::string& path, CompileContext& ctx,
                     const FieldRules&, CompiledValue& out) {
        FieldRules keys;
        // Asks for at least one key. To have no curve, an author leaves the field out.
        keys.minItems = 1;
        // The slot must exist before the key list is compiled into it, in both forms.
        out.items.resize(1);
        if (j.is_array()) return self.element->compile(*self.element, j, path, ctx, keys, out.items[0]);
        if (!j.is_object())
          return ctx.Error(path, "expected a list of {\"time\", \"value\"} keys or {\"interpolation\", \"keys\"}, got " +
                                     JsonTypeName(j)),
                 false;
        CheckKeys(j, {"interpolation", "keys"}, path, "a curve", ctx);
        out.number = 1;  // the long form
        bool ok = true;
        if (j.contains("interpolation")) {
          CompiledValue mode;
          // A bad interpolation is remembered but does not end the work, so mistakes in the keys
          // are reported along with it.
          ok &= CompileValue(CodecOf<CurveInterpolation>(), j["interpolation"], path + ".interpolation", ctx, {}, mode);
          out.integer = mode.integer;
        }
        if (!j.contains("keys")) return ctx.Error(path, "missing \"keys\""), false;
        // The keys are compiled before ok is looked at; the other order would skip them after a
        // bad interpolation.
        return self.element->compile(*self.element, j["keys"], path + ".keys", ctx, keys, out.items[0]) && ok;
      };
      c.assign = [](const ValueCodec& self, void* dst, const CompiledValue& v, const InstanceContext& ic) {
        auto& curve = *static_cast<CurveFile<T>*>(dst);
        curve.interpolation = static_cast<CurveInterpolation>(v.integer);
        curve.longForm = v.number != 0;
        if (!v.items.empty()) self.element->assign(*self.element, &curve.keys, v.items[0], ic);
      };
      return c;
    }();
    return codec;
  }
};

namespace {

template <class T>
void RegisterKey(Registry& r, const char* name) {
  r.Record<KeyFile<T>>(name)
      .Field("time", &KeyFile<T>::time)
      .Required()
      .Range(0, kMaxClipSeconds)
      .Field("value", &KeyFile<T>::value)
      .Required();
}

// ---- checks across the file, and the controller made from it ----------------------------------------------------

class Builder {
 public:
  Builder(CompileContext& ctx, const fs::path& dataDir) : ctx_(ctx), dataDir_(dataDir) {}

  // The order matters: states look up parameters by name, and transitions look up both, so each
  // must be complete before the next step. Errors do not stop the run; they are gathered and
  // decide the result at the end.
  std::shared_ptr<AnimatorController> Run(const AnimatorFile& f, const std::string& file) {
    auto c = std::make_shared<AnimatorController>();
    c->path = file;
    for (size_t i = 0; i < f.parameters.size(); ++i) Parameter(f.parameters[i], "$.parameters[" + std::to_string(i) + "]", *c);
    for (size_t i = 0; i < f.states.size(); ++i) State(f.states[i], "$.states[" + std::to_string(i) + "]", *c);
    // The first state is the default unless the file names another; a controller without states
    // gets -1, and an Animator then enters none.
    c->defaultState = c->states.empty() ? -1 : 0;
    if (!f.defaultState.empty()) {
      int index = c->FindState(f.defaultState);
      if (index < 0) ctx_.Error("$.defaultState", "expected the name of a state, got " + Quote(f.defaultState));
      else c->defaultState = index;
    }
    for (size_t i = 0; i < f.transitions.size(); ++i)
      Transition(f.transitions[i], "$.transitions[" + std::to_string(i) + "]", *c);
    // Also null when the context held errors from before this run.
    if (!ctx_.ok()) return nullptr;
    return c;
  }

 private:
  void Parameter(const ParameterFile& p, const std::string& path, AnimatorController& c) {
    // The duplicate is still added, which does no harm to the result because the error already
    // makes Run return null.
    if (c.FindParameter(p.name) >= 0) ctx_.Error(path + ".name", "duplicate parameter " + Quote(p.name));
    AnimatorParameter param;
    param.name = p.name;
    param.type = p.type;
    const DataScalar& d = p.defaultValue;
    if (d.kind != DataScalar::Kind::None) {
      if (p.type == AnimatorParameterType::Float) {
        // Whole numbers are accepted for a float, so a default of 1 works like 1.0.
        if (d.kind == DataScalar::Kind::Int || d.kind == DataScalar::Kind::Float)
          param.defaultFloat = static_cast<float>(d.number);
        else ctx_.Error(path + ".default", "expected a number, got " + d.Describe());
      } else {
        // Triggers share this branch, so a trigger may have the default true; it then starts set
        // and the first transition that needs it can fire.
        if (d.kind == DataScalar::Kind::Bool) param.defaultBool = d.boolean;
        else ctx_.Error(path + ".default", "expected true or false, got " + d.Describe());
      }
    }
    c.parameters.push_back(param);
  }

  void State(const StateFile& s, const std::string& path, AnimatorController& c) {
    AnimatorState state;
    state.name = s.name;
    if (s.name == kAnyState) ctx_.Error(path + ".name", "\"AnyState\" is reserved for transitions");
    else if (c.FindState(s.name) >= 0) ctx_.Error(path + ".name", "duplicate state " + Quote(s.name));
    state.speed = s.speed;
    // Gives the index of a float parameter, or -1 both for an empty name and after an error.
    // Animator reads -1 as no parameter.
    auto floatParameter = [&](const std::string& name, const char* field) {
      if (name.empty()) return -1;
      const int i = c.FindParameter(name);
      if (i < 0) ctx_.Error(path + "." + field, "no parameter " + Quote(name));
      else if (c.parameters[static_cast<size_t>(i)].type != AnimatorParameterType::Float)
        ctx_.Error(path + "." + field, Quote(name) + " is not a float parameter");
      else return i;
      return -1;
    };
    state.speedParameter = floatParameter(s.speedParameter, "speedParameter");
    state.cycleOffsetParameter = floatParameter(s.cycleOffsetParameter, "cycleOffsetParameter");
    Clip(s.clip, path + ".clip", state.clip);
    // Added even when something in it was wrong, so that transitions naming it do not raise a
    // second, misleading error.
    c.states.push_back(std::move(state));
  }

  // Copies the keys of one curve while checking their order, and raises last to the curve's latest
  // time if that is later. The caller passes the same last for every track, which yields the
  // latest time in the clip.
  template <class T>
  void CurveKeys(const CurveFile<T>& in, const std::string& path, Curve<T>& out, float& last) {
    out.interpolation = in.interpolation;
    float previous = 0;
    for (size_t i = 0; i < in.keys.size(); ++i) {
      const KeyFile<T>& k = in.keys[i];
      std::string kp = (in.longForm ? path + ".keys" : path) + "[" + std::to_string(i) + "]";
      // Equal times are allowed and make a jump: with keys at 0, 1, 1 and 2 s, Evaluate(1) gives
      // the second of the two keys at 1 s, while just before it the curve approaches the first.
      if (k.time < previous) {
        ctx_.Error(kp + ".time", "times must not decrease: " + Num(k.time) + " comes after " + Num(previous));
        // A rejected key leaves previous as it was: for times 0, 2, 1, 3 only the 1 is reported,
        // as 3 is compared with 2.
        continue;
      }
      previous = k.time;
      out.keys.push_back({k.time, k.value});
    }
    if (!out.keys.empty()) last = std::max(last, out.keys.back().time);
  }

  void Clip(const ClipFile& f, const std::string& path, AnimationClip& clip) {
    clip.loop = f.loop;
    float last = 0;
    CurveKeys(f.position, path + ".position", clip.position, last);
    CurveKeys(f.rotation, path + ".rotation", clip.rotation, last);
    CurveKeys(f.scale, path + ".scale", clip.scale, last);
    CurveKeys(f.color, path + ".color", clip.color, last);
    float previous = 0;
    for (size_t i = 0; i < f.sprites.size(); ++i) {
      const SpriteKey& k = f.sprites[i];
      std::string kp = path + ".sprites[" + std::to_string(i) + "]";
      if (k.time < previous) {
        ctx_.Error(kp + ".time", "times must not decrease: " + Num(k.time) + " comes after " + Num(previous));
        continue;
      }
      previous = k.time;
      // Without a data folder there is nothing to look the pictures up in, so only the order of
      // the keys is checked.
      if (!dataDir_.empty()) {
        fs::path p(k.sprite);
        // Judged from the path's text, part by part: "sprites/../a.svg" is refused although it
        // would end up inside, while a name such as "a..b.svg" passes.
        bool inside = !p.is_absolute() && std::none_of(p.begin(), p.end(), [](const fs::path& s) { return s == ".."; });
        // With an error code the file test returns false on a file system failure instead of
        // throwing, and the sprite is reported like a missing one.
        std::error_code ec;
        if (!inside) ctx_.Error(kp + ".sprite", "sprite paths are relative to the data folder and stay inside it");
        else if (!fs::is_regular_file(dataDir_ / p, ec))
          ctx_.Error(kp + ".sprite", "the reference points nowhere: no sprite file " + Quote(k.sprite));
      }
      clip.sprites.push_back(k);
    }
    if (!clip.sprites.empty()) last = std::max(last, clip.sprites.back().time);
    previous = 0;
    for (size_t i = 0; i < f.events.size(); ++i) {
      const AnimationEvent& e = f.events[i];
      std::string ep = path + ".events[" + std::to_string(i) + "]";
      if (e.time < previous) {
        ctx_.Error(ep + ".time", "times must not decrease: " + Num(e.time) + " comes after " + Num(previous));
        continue;
      }
      // Events may share a time; they keep the order of the file.
      previous = e.time;
      CheckEvent(e, ep);
      clip.events.push_back(e);
    }
    if (!clip.events.empty()) last = std::max(last, clip.events.back().time);

    // Without a length the clip lasts until its last key.
    if (f.length < 0) {
      // A clip with no keys or events at all gets length 0.
      clip.length = last;
    } else {
      clip.length = f.length;
      // A length beyond the last key is fine, and curves then hold their last value. A length of 1
      // with an event at 1.2 s is an error; the tolerance only forgives rounding.
      if (last > clip.length + 1e-6f)
        ctx_.Error(path + ".length", "the clip is " + Num(clip.length) + " s long but has a key or event at " +
                                         Num(last) + " s");
    }
    // This uses the final length, so it also catches a loop whose only event is at 0 s and which
    // gives no length.
    if (clip.loop && !clip.events.empty() && clip.length < kMinEventLoop)
      ctx_.Error(path + ".length", "a looping clip with events must last at least " + Num(kMinEventLoop) +
                                       " s, got " + Num(clip.length));
  }

  // Does some registered component type (or the named one) have the operation and accept the argument?
  void CheckEvent(const AnimationEvent& e, const std::string& path) {
    // With a component named, only that type is tried. Otherwise all registered types are, and one
    // that has the operation and takes the argument is enough, even if others with the same
    // operation would refuse it.
    const Registry& registry = ctx_.registry();
    std::vector<const TypeInfo*> candidates;
    if (!e.component.empty()) {
      const TypeInfo* t = registry.Find(e.component);
      if (!t) return ctx_.Error(path + ".component", "unknown component type " + Quote(e.component));
      candidates.push_back(t);
    } else {
      candidates = registry.Types();
    }
    bool found = false, accepted = false;
    for (const TypeInfo* t : candidates) {
      const OperationInfo* op = t->FindOperation(e.operation);
      if (!op) continue;
      found = true;
      // The decoded value is thrown away; only whether decoding succeeds counts here.
      OpArg arg;
      accepted |= DecodeOpArg(e.argument, op->arg, arg);
    }
    const bool none = e.argument.kind == DataScalar::Kind::None;
    if (!found) {
      ctx_.Error(path + ".operation", e.component.empty()
                                          ? "no component type has an operation " + Quote(e.operation)
                                          : e.component + " has no operation " + Quote(e.operation));
    } else if (!accepted) {
      // When no argument was written there is no such field to point at, so the error is placed on
      // the operation.
      ctx_.Error(path + (none ? ".operation" : ".argument"),
                 none ? "the operation " + Quote(e.operation) + " needs an \"argument\""
                      : "the operation " + Quote(e.operation) + " does not take " + e.argument.Describe());
    }
  }

  void Transition(const TransitionFile& t, const std::string& path, const AnimatorController& c) {
    AnimatorTransition tr;
    if (t.from == kAnyState) tr.from = AnimatorTransition::kAnyState;
    else if ((tr.from = c.FindState(t.from)) < 0)
      ctx_.Error(path + ".from", "no state " + Quote(t.from) + " (or \"AnyState\")");
    if ((tr.to = c.FindState(t.to)) < 0) ctx_.Error(path + ".to", "no state " + Quote(t.to));
    // An exit time of 0 counts as given and is met at once; only the negative default means none.
    tr.hasExitTime = t.exitTime >= 0;
    tr.exitTime = std::max(0.0f, t.exitTime);
    tr.canTransitionToSelf = t.canTransitionToSelf;
    for (size_t i = 0; i < t.conditions.size(); ++i)
      Condition(t.conditions[i], path + ".conditions[" + std::to_string(i) + "]", c, tr);
    // A written but empty "conditions" list is accepted. Without an exit time such a transition
    // holds at the first check after its source state is entered.
    if (t.conditions.empty() && !tr.hasExitTime && !t.hasConditions)
      ctx_.Error(path, "a transition needs \"conditions\" or an \"exitTime\"");
    const_cast<AnimatorController&>(c).transitions.push_back(std::move(tr));
  }

  // Turns one condition into a mode with its operand, led by the type of the parameter. The first
  // error ends the work on this condition and nothing is added, but the rest of the file is still
  // checked.
  void Condition(const ConditionFile& k, const std::string& cp, const AnimatorController& c, AnimatorTransition& tr) {
    using Kind = DataScalar::Kind;
    AnimatorCondition cond;
    cond.parameter = c.FindParameter(k.parameter);
    if (cond.parameter < 0) return ctx_.Error(cp + ".parameter", "no parameter " + Quote(k.parameter));
    const AnimatorParameter& p = c.parameters[static_cast<size_t>(cond.parameter)];
    const bool eq = k.equals.kind != Kind::None, gt = k.greater.kind != Kind::None, lt = k.less.kind != Kind::None;
    const std::string& name = k.parameter;
    switch (p.type) {
      case AnimatorParameterType::Bool:
        cond.mode = AnimatorConditionMode::BoolEquals;
        if (gt || lt) return ctx_.Error(cp, Quote(name) + " is a bool: compare it with \"equals\"");
        if (eq && k.equals.kind != Kind::Bool)
          return ctx_.Error(cp + ".equals", "expected true or false, got " + k.equals.Describe());
        // A bool condition without "equals" asks for true.
        cond.boolValue = eq ? k.equals.boolean : true;
        break;
      case AnimatorParameterType::Float: {
        // gt == lt is true both when neither is given and when both are. A range therefore takes
        // two conditions, for example one with greater 1 and one with less 3.
        if (eq || gt == lt)
          return ctx_.Error(cp, Quote(name) + " is a float: give exactly one of \"greater\" or \"less\"");
        cond.mode = gt ? AnimatorConditionMode::FloatGreater : AnimatorConditionMode::FloatLess;
        const DataScalar& v = gt ? k.greater : k.less;
        if (v.kind != Kind::Int && v.kind != Kind::Float)
          return ctx_.Error(cp + (gt ? ".greater" : ".less"), "expected a number, got " + v.Describe());
        // Animator compares strictly, so a value equal to the threshold meets neither mode.
        cond.threshold = static_cast<float>(v.number);
        break;
      }
      case AnimatorParameterType::Trigger:
        cond.mode = AnimatorConditionMode::TriggerSet;
        if (eq || gt || lt)
          return ctx_.Error(cp, Quote(name) + " is a trigger: the condition is just {\"parameter\": " + Quote(name) + "}");
        break;
    }
    tr.conditions.push_back(cond);
  }

  CompileContext& ctx_;
  fs::path dataDir_;
};

}  // namespace

// Ties the JSON names to the members of the file structs. Required, Range and NonEmpty apply to
// the Field named just before them, so their place in the chain matters.
void RegisterAnimationRecords(Registry& r) {
  r.Enum<AnimatorParameterType>("AnimatorParameterType", {{"bool", AnimatorParameterType::Bool},
                                                          {"float", AnimatorParameterType::Float},
                                                          {"trigger", AnimatorParameterType::Trigger}});
  r.Enum<CurveInterpolation>("CurveInterpolation",
                             {{"linear", CurveInterpolation::Linear}, {"step", CurveInterpolation::Step}});
  RegisterKey<float>(r, "a number key");
  RegisterKey<Vector2>(r, "a vector key");
  RegisterKey<Color>(r, "a colour key");
  r.Record<SpriteKey>("a sprite key")
      .Field("time", &SpriteKey::time)
      .Required()
      .Range(0, kMaxClipSeconds)
      .Field("sprite", &SpriteKey::sprite)
      .Required()
      .NonEmpty();
  r.Record<AnimationEvent>("an event")
      .Field("time", &AnimationEvent::time)
      .Required()
      .Range(0, kMaxClipSeconds)
      .Field("operation", &AnimationEvent::operation)
      .Required()
      .NonEmpty()
      .Field("component", &AnimationEvent::component)
      .NonEmpty()
      .Field("argument", &AnimationEvent::argument);
  // The range refuses a written negative length, so the default of -1 can only mean that the field
  // was left out.
  r.Record<ClipFile>("a clip")
      .Field("length", &ClipFile::length)
      .Range(0, kMaxClipSeconds)
      .Field("loop", &ClipFile::loop)
      .Field("position", &ClipFile::position)
      .Field("rotation", &ClipFile::rotation)
      .Field("scale", &ClipFile::scale)
      .Field("color", &ClipFile::color)
      .Field("sprites", &ClipFile::sprites)
      .Field("events", &ClipFile::events);
  r.Record<ParameterFile>("a parameter")
      .Field("name", &ParameterFile::name)
      .Required()
      .NonEmpty()
      .Field("type", &ParameterFile::type)
      .Required()
      .Field("default", &ParameterFile::defaultValue);
  r.Record<StateFile>("a state")
      .Field("name", &StateFile::name)
      .Required()
      .NonEmpty()
      .Field("speed", &StateFile::speed)
      .Range(0, 1000)
      .Field("speedParameter", &StateFile::speedParameter)
      .Field("cycleOffsetParameter", &StateFile::cycleOffsetParameter)
      .Field("clip", &StateFile::clip);
  r.Record<ConditionFile>("a condition")
      .Field("parameter", &ConditionFile::parameter)
      .Required()
      .NonEmpty()
      .Field("equals", &ConditionFile::equals)
      .Field("greater", &ConditionFile::greater)
      .Field("less", &ConditionFile::less);
  // As with a clip's length, the range on exitTime keeps -1 free to mean none.
  r.Record<TransitionFile>("a transition")
      .Field("from", &TransitionFile::from)
      .Required()
      .NonEmpty()
      .Field("to", &TransitionFile::to)
      .Required()
      .NonEmpty()
      .Field("conditions", &TransitionFile::conditions)
      .Field("exitTime", &TransitionFile::exitTime)
      .Range(0, 1000)
      .Field("canTransitionToSelf", &TransitionFile::canTransitionToSelf);
  r.Record<AnimatorFile>("an animation file")
      .Field("parameters", &AnimatorFile::parameters)
      .Field("states", &AnimatorFile::states)
      .Required()
      .Field("transitions", &AnimatorFile::transitions)
      .Field("defaultState", &AnimatorFile::defaultState)
      .NonEmpty();
}

std::shared_ptr<AnimatorController> ParseAnimatorControllerText(std::string_view text, const std::string& file,
                                                                const Registry& registry,
                                                                std::vector<std::string>& errors,
                                                                const fs::path& dataDir) {
  CompileContext ctx(file, registry, nullptr, nullptr);
  Json doc;
  int format = 0;
  AnimatorFile f;
  std::shared_ptr<AnimatorController> c;
  // Each step needs the one before it: the checks across the file run only on a document that
  // opened and whose fields were all read.
  if (OpenDataFile(text, kAnimationFile, ctx, doc, format) && ReadRecord(doc, "$", ctx, f)) {
    // The structs and the JSON list share their indexes here. The mark must be set before the
    // Builder runs, which reads it in Transition.
    for (size_t i = 0; i < f.transitions.size(); ++i)
      f.transitions[i].hasConditions = doc["transitions"][i].contains("conditions");
    c = Builder(ctx, dataDir).Run(f, file);
  }
  // Errors are appended, so a caller may gather those of several files in one list.
  errors.insert(errors.end(), ctx.errors().begin(), ctx.errors().end());
  return ctx.ok() ? c : nullptr;
}

}  // namespace qr
