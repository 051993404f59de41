/*
 * Registers the physics components with the names, setters and limits that data may use, and
 * installs the physics world in an engine. Registration works on the Registry and installation on
 * an Engine, so neither function calls the other. Values from data go through the same setters as
 * game code, which may narrow them further.
 */
#include "runtime/RuntimeModules.h"

#include "runtime/Bindings.h"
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
// Sizes beyond this are no level geometry, and Box2D computes with them in single precision.
constexpr double kMaxSize = 1e5;
}  // namespace

void TriggerEventReport::Awake() {
  // Turns the flag on for the whole world, not for this object alone. If no world is installed
  // when Awake runs, nothing is switched on.
  if (auto* world = engine().GetSystem<PhysicsWorld>()) world->reportTriggers = true;
}

void RegisterPhysicsModule(Registry& r) {
  r.Component<TriggerEventReport>("TriggerEventReport");
  // Ties the spellings used in data to the enum's values.
  r.Enum<RigidbodyType2D>("RigidbodyType2D", {{"Dynamic", RigidbodyType2D::Dynamic},
                                              {"Kinematic", RigidbodyType2D::Kinematic},
                                              {"Static", RigidbodyType2D::Static}});
  // A limit applies to the property named just before it: mass must be above zero and at most
  // kMaxSize, while gravityScale may be negative, down to -1000.
  r.Component<Rigidbody2D>("Rigidbody2D")
      .Property("bodyType", &Rigidbody2D::SetBodyType)
      .Property("mass", &Rigidbody2D::SetMass)
      .Positive()
      .AtMost(kMaxSize)
      .Property("gravityScale", &Rigidbody2D::SetGravityScale)
      .Range(-1000, 1000)
      .Property("drag", &Rigidbody2D::SetDrag)
      .Range(0, kMaxSize)
      .Property("angularDrag", &Rigidbody2D::SetAngularDrag)
      .Range(0, kMaxSize)
      .Property("freezeRotation", &Rigidbody2D::SetFreezeRotation)
      .Property("sleepingAllowed", &Rigidbody2D::SetSleepingAllowed)
      .Property("simulated", &Rigidbody2D::SetSimulated)
      .Property("velocity", &Rigidbody2D::SetVelocity)
      .Range(-kMaxSize, kMaxSize)
      .Property("angularVelocity", &Rigidbody2D::SetAngularVelocity)
      .Range(-kMaxSize, kMaxSize)
      .Operation("Sleep", &Rigidbody2D::Sleep)
      .Operation("WakeUp", &Rigidbody2D::WakeUp);

  // Holds the settings that the collider kinds below take over through Base. The bounciness range
  // is wider than what is kept: 3 passes here, and SetBounciness then clamps it to 1.
  r.Component<Collider2D>("Collider2D")
      .Property("isTrigger", &Collider2D::SetIsTrigger)
      .Property("offset", &Collider2D::SetOffset)
      .Range(-kMaxSize, kMaxSize)
      .Property("friction", &Collider2D::SetFriction)
      .Range(0, kMaxSize)
      .Property("bounciness", &Collider2D::SetBounciness)
      .Range(0, kMaxSize);

  r.Component<BoxCollider2D>("BoxCollider2D")
      .Base<Collider2D>()
      .Property("size", &BoxCollider2D::SetSize)
      .Positive()
      .AtMost(kMaxSize)
      .Property("autoTiling", &BoxCollider2D::SetAutoTiling);
  // Positive matches CircleCollider2D::Geometry, which gives no shape for a radius of zero.
  r.Component<CircleCollider2D>("CircleCollider2D")
      .Base<Collider2D>()
      .Property("radius", &CircleCollider2D::SetRadius)
      .Positive()
      .AtMost(kMaxSize);
  // Box2D's polygons hold at most eight vertices.
  r.Component<PolygonCollider2D>("PolygonCollider2D")
      .Base<Collider2D>()
      .Property("points", &PolygonCollider2D::SetPoints)
      .Items(3, 8)
      .Range(-kMaxSize, kMaxSize);
  // The minimum of two items is the same as in EdgeCollider2D::Geometry, where a single point
  // makes no line.
  r.Component<EdgeCollider2D>("EdgeCollider2D")
      .Base<Collider2D>()
      .Property("points", &EdgeCollider2D::SetPoints)
      .Items(2, 4096)
      .Range(-kMaxSize, kMaxSize);
}

void InstallPhysicsModule(Engine& engine) {
  // Installing twice keeps the first world, along with the colliders registered in it.
  if (!engine.GetSystem<PhysicsWorld>()) engine.AddSystem<PhysicsWorld>(engine);
}

}  // namespace qr
