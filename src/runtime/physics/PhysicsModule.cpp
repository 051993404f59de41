#include "runtime/RuntimeModules.h"

#include "runtime/Codec.h"
#include "runtime/Engine.h"
#include "runtime/Registry.h"
#include "runtime/physics/BoxCollider2D.h"
#include "runtime/physics/CircleCollider2D.h"
#include "runtime/physics/EdgeCollider2D.h"
#include "runtime/physics/PhysicsWorld.h"
#include "runtime/physics/TriggerEventReport.h"
#include "runtime/physics/PolygonCollider2D.h"
#include "runtime/physics/Rigidbody2D.h"

namespace qr {
namespace {

// Adds a range check to a registered field: the value must first decode, then pass `check` (empty = fine).
template <class C>
void Check(const char* field, std::function<std::string(const json&)> check) {
  auto* info = const_cast<TypeInfo*>(Registry::Global().Find<C>());
  for (FieldInfo& f : info->fields) {
    if (f.name != field) continue;
    auto inner = f.compile;
    f.compile = [inner, check](const json& j, const std::string& path, CompileContext& ctx, ComponentSetter& out) {
      if (!inner(j, path, ctx, out)) return false;
      std::string reason = check(j);
      if (reason.empty()) return true;
      ctx.Error(path, reason);
      return false;
    };
  }
}

std::string Positive(const json& j) { return j.get<double>() > 0 ? "" : "expected a number greater than 0"; }
std::string NotNegative(const json& j) { return j.get<double>() >= 0 ? "" : "expected a number of 0 or more"; }
std::string PositiveSize(const json& j) {
  for (auto& v : j)
    if (!(v.get<double>() > 0)) return "expected a size with both sides greater than 0";
  return "";
}
std::function<std::string(const json&)> AtLeastPoints(size_t n) {
  return [n](const json& j) {
    return j.size() >= n ? std::string() : "expected at least " + std::to_string(n) + " points, got " + std::to_string(j.size());
  };
}

}  // namespace

void TriggerEventReport::Awake() {
  if (auto* world = engine().GetSystem<PhysicsWorld>()) world->reportTriggers = true;
}

void RegisterPhysicsModule() {
  Registry& r = Registry::Global();
  r.Component<TriggerEventReport>("TriggerEventReport");
  r.Enum<RigidbodyType2D>("RigidbodyType2D", {{"Dynamic", RigidbodyType2D::Dynamic},
                                              {"Kinematic", RigidbodyType2D::Kinematic},
                                              {"Static", RigidbodyType2D::Static}});
  r.Component<Rigidbody2D>("Rigidbody2D")
      .Property("bodyType", &Rigidbody2D::SetBodyType)
      .Property("mass", &Rigidbody2D::SetMass)
      .Property("gravityScale", &Rigidbody2D::SetGravityScale)
      .Property("drag", &Rigidbody2D::SetDrag)
      .Property("angularDrag", &Rigidbody2D::SetAngularDrag)
      .Property("freezeRotation", &Rigidbody2D::SetFreezeRotation)
      .Property("sleepingAllowed", &Rigidbody2D::SetSleepingAllowed)
      .Property("simulated", &Rigidbody2D::SetSimulated)
      .Property("velocity", &Rigidbody2D::SetVelocity)
      .Property("angularVelocity", &Rigidbody2D::SetAngularVelocity)
      .Operation("Sleep", &Rigidbody2D::Sleep)
      .Operation("WakeUp", &Rigidbody2D::WakeUp);
  Check<Rigidbody2D>("mass", Positive);
  Check<Rigidbody2D>("drag", NotNegative);
  Check<Rigidbody2D>("angularDrag", NotNegative);

  r.Component<Collider2D>("Collider2D")
      .Property("isTrigger", &Collider2D::SetIsTrigger)
      .Property("offset", &Collider2D::SetOffset)
      .Property("friction", &Collider2D::SetFriction)
      .Property("bounciness", &Collider2D::SetBounciness);
  Check<Collider2D>("friction", NotNegative);
  Check<Collider2D>("bounciness", NotNegative);

  r.Component<BoxCollider2D>("BoxCollider2D").Base<Collider2D>().Property("size", &BoxCollider2D::SetSize);
  Check<BoxCollider2D>("size", PositiveSize);
  r.Component<CircleCollider2D>("CircleCollider2D").Base<Collider2D>().Property("radius", &CircleCollider2D::SetRadius);
  Check<CircleCollider2D>("radius", Positive);
  r.Component<PolygonCollider2D>("PolygonCollider2D").Base<Collider2D>().Property("points", &PolygonCollider2D::SetPoints);
  Check<PolygonCollider2D>("points", AtLeastPoints(3));
  r.Component<EdgeCollider2D>("EdgeCollider2D").Base<Collider2D>().Property("points", &EdgeCollider2D::SetPoints);
  Check<EdgeCollider2D>("points", AtLeastPoints(2));
}

void InstallPhysicsModule(Engine& engine) {
  if (!engine.GetSystem<PhysicsWorld>()) engine.AddSystem<PhysicsWorld>(engine);
}

}  // namespace qr
