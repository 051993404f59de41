/*
 * Forwards static physics calls to the PhysicsWorld of an engine, which does the actual work.
 * Overlap queries take the engine as an argument, while pair and group rules find it through a
 * living collider. Without a world, queries return empty results and rule changes for pairs and
 * groups do nothing.
 */
#include "runtime/physics/Physics2D.h"

#include "runtime/Engine.h"
#include "runtime/physics/PhysicsWorld.h"

namespace qr {
namespace {
// Null when there is no engine or no physics system, so each caller tests the result.
PhysicsWorld* WorldOf(Engine* e) { return e ? e->GetSystem<PhysicsWorld>() : nullptr; }
}  // namespace

std::vector<Collider2D*> Physics2D::OverlapBoxAll(Engine& engine, Vector2 center, Vector2 size, float angleDegrees,
                                                  LayerMask mask) {
  std::vector<Collider2D*> out;
  if (auto* w = WorldOf(&engine)) w->OverlapBox(center, size, angleDegrees, mask, out);
  return out;
}

std::vector<Collider2D*> Physics2D::OverlapCircleAll(Engine& engine, Vector2 center, float radius, LayerMask mask) {
  std::vector<Collider2D*> out;
  if (auto* w = WorldOf(&engine)) w->OverlapCircle(center, radius, mask, out);
  return out;
}

std::vector<Collider2D*> Physics2D::OverlapPointAll(Engine& engine, Vector2 point, LayerMask mask) {
  std::vector<Collider2D*> out;
  if (auto* w = WorldOf(&engine)) w->OverlapPoint(point, mask, out);
  return out;
}

Collider2D* Physics2D::OverlapBox(Engine& engine, Vector2 center, Vector2 size, float angleDegrees, LayerMask mask) {
  // Runs the full query and takes the front of its list, so it costs as much as OverlapBoxAll and
  // follows the same order.
  auto all = OverlapBoxAll(engine, center, size, angleDegrees, mask);
  return all.empty() ? nullptr : all.front();
}
Collider2D* Physics2D::OverlapCircle(Engine& engine, Vector2 center, float radius, LayerMask mask) {
  auto all = OverlapCircleAll(engine, center, radius, mask);
  return all.empty() ? nullptr : all.front();
}
Collider2D* Physics2D::OverlapPoint(Engine& engine, Vector2 point, LayerMask mask) {
  auto all = OverlapPointAll(engine, point, mask);
  return all.empty() ? nullptr : all.front();
}

ColliderDistance2D Physics2D::Distance(const Collider2D& a, const Collider2D& b) { return a.Distance(b); }

void Physics2D::IgnoreCollision(Collider2D* a, Collider2D* b, bool ignore) {
  // Checked first because the engine is reached through `a`.
  if (!Alive(a) || !Alive(b)) return;
  if (auto* w = WorldOf(&a->engine())) w->SetIgnoreCollision(a, b, ignore);
}

bool Physics2D::GetIgnoreCollision(const Collider2D* a, const Collider2D* b) {
  if (!Alive(a) || !Alive(b)) return false;
  auto* w = WorldOf(&a->engine());
  return w && w->IsIgnoringCollision(a, b);
}

void Physics2D::JoinCollisionGroup(const std::vector<Collider2D*>& members, const Object& owner, bool ignoreEarlier) {
  // The first living member serves just to find the engine. The whole list is then passed on in
  // one call, and the return keeps later members from joining it again. With no living member
  // nothing happens.
  for (Collider2D* c : members)
    if (Alive(c)) {
      if (auto* w = WorldOf(&c->engine())) w->JoinCollisionGroup(members, owner, ignoreEarlier);
      return;
    }
}

void Physics2D::IgnoreLayerCollision(Engine& engine, int layerA, int layerB, bool ignore) {
  // Layers run from 0 to 31; a call with any other number is dropped without effect.
  if (layerA < 0 || layerA > 31 || layerB < 0 || layerB > 31) return;
  // The matrix stores whether layers collide, hence the inversion. It is changed even without a
  // world, and before RefilterAll so that the refiltering sees the new value.
  engine.project().SetLayersCollide(layerA, layerB, !ignore);
  if (auto* w = WorldOf(&engine)) w->RefilterAll();
}
bool Physics2D::GetIgnoreLayerCollision(const Engine& engine, int layerA, int layerB) {
  return !const_cast<Engine&>(engine).project().LayersCollide(layerA, layerB);
}

void Physics2D::SyncTransforms(Engine& engine) {
  if (auto* w = WorldOf(&engine)) w->SyncTransforms();
}

}  // namespace qr
