#include "runtime/physics/Physics2D.h"

#include "runtime/Engine.h"
#include "runtime/physics/PhysicsWorld.h"

namespace qr {
namespace {
PhysicsWorld* WorldOf(Engine* e) { return e ? e->GetSystem<PhysicsWorld>() : nullptr; }
}  // namespace

std::vector<Collider2D*> Physics2D::OverlapBoxAll(Engine& engine, Vector2 center, Vector2 size, float angleDegrees,
                                                  LayerMask mask) {
  std::vector<Collider2D*> out;
  if (auto* w = WorldOf(&engine)) w->OverlapBox(center, size, angleDegrees, mask, out);
  return out;
}
std::vector<Collider2D*> Physics2D::OverlapBoxAll(Vector2 center, Vector2 size, float angleDegrees, LayerMask mask) {
  std::vector<Collider2D*> out;
  if (auto* w = WorldOf(Engine::Current())) w->OverlapBox(center, size, angleDegrees, mask, out);
  return out;
}

std::vector<Collider2D*> Physics2D::OverlapCircleAll(Engine& engine, Vector2 center, float radius, LayerMask mask) {
  std::vector<Collider2D*> out;
  if (auto* w = WorldOf(&engine)) w->OverlapCircle(center, radius, mask, out);
  return out;
}
std::vector<Collider2D*> Physics2D::OverlapCircleAll(Vector2 center, float radius, LayerMask mask) {
  std::vector<Collider2D*> out;
  if (auto* w = WorldOf(Engine::Current())) w->OverlapCircle(center, radius, mask, out);
  return out;
}

std::vector<Collider2D*> Physics2D::OverlapPointAll(Engine& engine, Vector2 point, LayerMask mask) {
  std::vector<Collider2D*> out;
  if (auto* w = WorldOf(&engine)) w->OverlapPoint(point, mask, out);
  return out;
}
std::vector<Collider2D*> Physics2D::OverlapPointAll(Vector2 point, LayerMask mask) {
  std::vector<Collider2D*> out;
  if (auto* w = WorldOf(Engine::Current())) w->OverlapPoint(point, mask, out);
  return out;
}

Collider2D* Physics2D::OverlapBox(Vector2 center, Vector2 size, float angleDegrees, LayerMask mask) {
  auto all = OverlapBoxAll(center, size, angleDegrees, mask);
  return all.empty() ? nullptr : all.front();
}
Collider2D* Physics2D::OverlapCircle(Vector2 center, float radius, LayerMask mask) {
  auto all = OverlapCircleAll(center, radius, mask);
  return all.empty() ? nullptr : all.front();
}
Collider2D* Physics2D::OverlapPoint(Vector2 point, LayerMask mask) {
  auto all = OverlapPointAll(point, mask);
  return all.empty() ? nullptr : all.front();
}

ColliderDistance2D Physics2D::Distance(const Collider2D& a, const Collider2D& b) { return a.Distance(b); }

void Physics2D::IgnoreCollision(Collider2D* a, Collider2D* b, bool ignore) {
  if (!Alive(a) || !Alive(b)) return;
  if (auto* w = WorldOf(&a->engine())) w->SetIgnoreCollision(a, b, ignore);
}

bool Physics2D::GetIgnoreCollision(const Collider2D* a, const Collider2D* b) {
  if (!Alive(a) || !Alive(b)) return false;
  auto* w = WorldOf(&a->engine());
  return w && w->IsIgnoringCollision(a, b);
}

void Physics2D::IgnoreLayerCollision(Engine& engine, int layerA, int layerB, bool ignore) {
  if (layerA < 0 || layerA > 31 || layerB < 0 || layerB > 31) return;
  engine.project().SetLayersCollide(layerA, layerB, !ignore);
  if (auto* w = WorldOf(&engine)) w->RefilterAll();
}
void Physics2D::IgnoreLayerCollision(int layerA, int layerB, bool ignore) {
  if (Engine* e = Engine::Current()) IgnoreLayerCollision(*e, layerA, layerB, ignore);
}

bool Physics2D::GetIgnoreLayerCollision(int layerA, int layerB) {
  Engine* e = Engine::Current();
  return e && !e->project().LayersCollide(layerA, layerB);
}

void Physics2D::SyncTransforms() {
  if (auto* w = WorldOf(Engine::Current())) w->SyncTransforms();
}

}  // namespace qr
