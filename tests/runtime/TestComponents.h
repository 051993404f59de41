/*
 * Gives the runtime tests component types that write down their lifecycle calls, so that a test
 * can compare the order with an expected list. The probes all append to the one list behind
 * Calls(), which keeps growing until a test clears it. Register binds fields, a record, an enum
 * and operations by name, which is how scene data reaches them. RegisterTestTypes() has to run
 * before a test makes the engine that needs these types.
 */
#pragma once

#include <string>
#include <vector>

#include "runtime/Bindings.h"
#include "support/TestSupport.h"
#include "runtime/Engine.h"
#include "runtime/Registry.h"

namespace rt_test {

// Every lifecycle call of every Probe, as "label:Call", in the order made.
inline std::vector<std::string>& Calls() {
  // A static inside an inline function is one object for the whole program, so every source file
  // that includes this header sees the same list.
  static std::vector<std::string> calls;
  return calls;
}

// The values leave a gap: Busy is the second name but has the value 3, so a mix-up of position and
// value shows.
enum class Mood { Calm = 0, Busy = 3 };

struct Stock {
  int amount = 0;
  bool enabled = false;
  std::vector<std::string> names;
};

class Probe : public qr::Component {
 public:
  std::string label = "?";
  int number = 0;
  float speed = 1.5f;
  bool flag = false;
  qr::Vector3 offset;
  qr::Color tint;
  Mood mood = Mood::Calm;
  std::vector<int> list;
  std::vector<Stock> stocks;
  qr::Ref<qr::GameObject> other;
  qr::Ref<Probe> otherProbe;
  qr::Ref<qr::Transform> point;
  qr::TemplateRef spawn;
  qr::LayerMask mask;
  qr::ActionList onPing;
  bool destroySelfInAwake = false;
  bool spawnInFixed = false;
  int pings = 0;
  std::string lastArg;

  void Record(const char* what) { Calls().push_back(label + ":" + what); }
  void Awake() override {
    Record("Awake");
    // Recorded first, so the list holds Awake even for a probe that asks for its own destruction
    // here.
    if (destroySelfInAwake) engine().Destroy(gameObject());
  }
  void OnEnable() override { Record("OnEnable"); }
  void Start() override { Record("Start"); }
  void FixedUpdate() override {
    Record("FixedUpdate");
    if (spawnInFixed && spawn) {
      // Cleared before the call so that the probe spawns once; left set, it would add an object in
      // each fixed step.
      spawnInFixed = false;
      engine().Instantiate(spawn, qr::Vector3{}, qr::Quaternion{});
    }
  }
  void Update() override { Record("Update"); }
  void LateUpdate() override { Record("LateUpdate"); }
  void OnDisable() override { Record("OnDisable"); }
  void OnDestroy() override { Record("OnDestroy"); }
  void Ping() {
    ++pings;
    Record("Ping");
  }
  void PingWith(std::string s) { lastArg = s; }

  static void Register(qr::Registry& r) {
    r.Enum<Mood>("Mood", {{"Calm", Mood::Calm}, {"Busy", Mood::Busy}});
    r.Record<Stock>("Stock").Field("amount", &Stock::amount).Field("enabled", &Stock::enabled).Field("names", &Stock::names);
    r.Component<Probe>("Probe")
        .Field("label", &Probe::label)
        .Field("number", &Probe::number)
        .Field("speed", &Probe::speed)
        .Field("flag", &Probe::flag)
        .Field("offset", &Probe::offset)
        .Field("tint", &Probe::tint)
        .Field("mood", &Probe::mood)
        .Field("list", &Probe::list)
        .Field("stocks", &Probe::stocks)
        .Field("other", &Probe::other)
        .Field("otherProbe", &Probe::otherProbe)
        .Field("point", &Probe::point)
        .Field("spawn", &Probe::spawn)
        .Field("mask", &Probe::mask)
        .Field("onPing", &Probe::onPing)
        .Field("destroySelfInAwake", &Probe::destroySelfInAwake)
        .Field("spawnInFixed", &Probe::spawnInFixed)
        .Operation("Ping", &Probe::Ping)
        .Operation("PingWith", &Probe::PingWith);
  }
};

// Starts before every Probe of the same scene, like a level controller before its users.
class EarlyProbe : public Probe {
 public:
  static void Register(qr::Registry& r) { r.Component<EarlyProbe>("EarlyProbe").Base<Probe>().Order(-100); }
};

inline void RegisterTypes(qr::Registry& r) {
  Probe::Register(r);
  EarlyProbe::Register(r);
}
// Every engine made from now on knows the probes.
inline void RegisterTestTypes() { testing_support::UseTestTypes(&RegisterTypes); }

}  // namespace rt_test
