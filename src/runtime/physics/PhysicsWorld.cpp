#include <nlohmann/json.hpp>

#include "runtime/physics/PhysicsWorld.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#ifdef QUILLORY_QUERY_CROSSCHECK
#include <cstdio>
#include <cstdlib>
#include <cstring>
#endif

#include <box2d/b2_distance.h>
#include <box2d/box2d.h>

#include "runtime/Log.h"
#include "runtime/Transform.h"
#include "runtime/physics/Rigidbody2D.h"

namespace qr {
namespace {

// Shapes closer than this count as touching: GJK on floats is no more exact than this.
constexpr float kTouch = 1e-5f;

Collider2D* ColliderOf(b2Fixture* f) { return reinterpret_cast<Collider2D*>(f->GetUserData().pointer); }

b2Vec2 B2(Vector2 v) { return {v.x, v.y}; }
Vector2 V2(b2Vec2 v) { return {v.x, v.y}; }

// The affine map from a transform's local space to world space, read once per shape build.
struct Frame {
  Vector2 o, ex, ey;
  explicit Frame(const Transform& t) {
    Vector3 a = t.TransformPoint({0, 0, 0}), b = t.TransformPoint({1, 0, 0}), c = t.TransformPoint({0, 1, 0});
    o = {a.x, a.y};
    ex = Vector2{b.x, b.y} - o;
    ey = Vector2{c.x, c.y} - o;
  }
  Vector2 operator()(Vector2 p) const { return o + ex * p.x + ey * p.y; }
};

float SignedArea(const std::vector<b2Vec2>& p) {
  float a = 0;
  for (size_t i = 0, n = p.size(); i < n; ++i) a += b2Cross(p[i], p[(i + 1) % n]);
  return a * 0.5f;
}

bool IsConvex(const std::vector<b2Vec2>& p) {
  size_t n = p.size();
  float sign = 0;
  for (size_t i = 0; i < n; ++i) {
    float c = b2Cross(p[(i + 1) % n] - p[i], p[(i + 2) % n] - p[(i + 1) % n]);
    if (std::abs(c) < 1e-9f) continue;
    if (sign == 0) sign = c;
    else if ((c > 0) != (sign > 0)) return false;
  }
  return true;
}

// Box2D asserts (and aborts) on polygons it cannot hull; only hand it ones that are clearly valid.
bool MakePolygon(const std::vector<b2Vec2>& pts, b2PolygonShape& out) {
  if (pts.size() < 3 || pts.size() > b2_maxPolygonVertices) return false;
  std::vector<b2Vec2> welded;
  for (b2Vec2 p : pts) {
    bool unique = true;
    for (b2Vec2 q : welded)
      if (b2DistanceSquared(p, q) < 0.25f * b2_linearSlop * b2_linearSlop) unique = false;
    if (unique) welded.push_back(p);
  }
  if (welded.size() < 3 || std::abs(SignedArea(welded)) < b2_linearSlop * b2_linearSlop) return false;
  out.Set(welded.data(), static_cast<int32>(welded.size()));
  return out.m_count >= 3;
}

// Ear clipping for outlines Box2D cannot take as one convex piece.
std::vector<std::array<b2Vec2, 3>> Triangulate(std::vector<b2Vec2> p) {
  std::vector<std::array<b2Vec2, 3>> out;
  if (SignedArea(p) < 0) std::reverse(p.begin(), p.end());
  auto inside = [](b2Vec2 a, b2Vec2 b, b2Vec2 c, b2Vec2 q) {
    return b2Cross(b - a, q - a) > 0 && b2Cross(c - b, q - b) > 0 && b2Cross(a - c, q - c) > 0;
  };
  size_t guard = p.size() * p.size() + 8;
  while (p.size() > 3 && guard-- > 0) {
    bool clipped = false;
    for (size_t i = 0, n = p.size(); i < n; ++i) {
      b2Vec2 a = p[(i + n - 1) % n], b = p[i], c = p[(i + 1) % n];
      if (b2Cross(b - a, c - b) <= 0) continue;
      bool ear = true;
      for (size_t k = 0; k < n && ear; ++k)
        if (k != i && k != (i + n - 1) % n && k != (i + 1) % n && inside(a, b, c, p[k])) ear = false;
      if (!ear) continue;
      out.push_back({a, b, c});
      p.erase(p.begin() + static_cast<long>(i));
      clipped = true;
      break;
    }
    if (!clipped) break;
  }
  if (p.size() == 3) out.push_back({p[0], p[1], p[2]});
  return out;
}

// One shape of a collider, expressed in its Box2D body's frame.
struct ShapeSpec {
  b2Shape::Type type;
  b2CircleShape circle;
  b2PolygonShape polygon;
  b2EdgeShape edge;
  const b2Shape* shape() const {
    return type == b2Shape::e_circle ? static_cast<const b2Shape*>(&circle)
           : type == b2Shape::e_polygon ? static_cast<const b2Shape*>(&polygon)
                                        : static_cast<const b2Shape*>(&edge);
  }
};

bool SameShape(const b2Shape* a, const ShapeSpec& s) {
  if (a->GetType() != s.type) return false;
  auto near = [](b2Vec2 p, b2Vec2 q) { return b2DistanceSquared(p, q) < 1e-12f; };
  switch (s.type) {
    case b2Shape::e_circle: {
      auto* c = static_cast<const b2CircleShape*>(a);
      return near(c->m_p, s.circle.m_p) && std::abs(c->m_radius - s.circle.m_radius) < 1e-6f;
    }
    case b2Shape::e_polygon: {
      auto* p = static_cast<const b2PolygonShape*>(a);
      if (p->m_count != s.polygon.m_count) return false;
      for (int i = 0; i < p->m_count; ++i)
        if (!near(p->m_vertices[i], s.polygon.m_vertices[i])) return false;
      return true;
    }
    case b2Shape::e_edge: {
      auto* e = static_cast<const b2EdgeShape*>(a);
      return near(e->m_vertex1, s.edge.m_vertex1) && near(e->m_vertex2, s.edge.m_vertex2);
    }
    default:
      return false;
  }
}

// The radius GJK leaves out when asked for core distances: a circle's radius; polygons and edges have none here.
float CoreRadius(const b2Shape* s) { return s->GetType() == b2Shape::e_circle ? s->m_radius : 0.0f; }

// The core of a shape in world space: its corners and outward face normals (a circle's core is its centre).
struct Core {
  b2Vec2 v[b2_maxPolygonVertices];
  b2Vec2 n[b2_maxPolygonVertices];
  int count = 0, normals = 0;
};

Core CoreOf(const b2Shape* s, int child, const b2Transform& xf) {
  Core c;
  switch (s->GetType()) {
    case b2Shape::e_circle:
      c.v[0] = b2Mul(xf, static_cast<const b2CircleShape*>(s)->m_p);
      c.count = 1;
      break;
    case b2Shape::e_polygon: {
      auto* p = static_cast<const b2PolygonShape*>(s);
      c.count = c.normals = p->m_count;
      for (int i = 0; i < p->m_count; ++i) {
        c.v[i] = b2Mul(xf, p->m_vertices[i]);
        c.n[i] = b2Mul(xf.q, p->m_normals[i]);
      }
      break;
    }
    case b2Shape::e_edge: {
      auto* e = static_cast<const b2EdgeShape*>(s);
      c.v[0] = b2Mul(xf, e->m_vertex1);
      c.v[1] = b2Mul(xf, e->m_vertex2);
      b2Vec2 d = c.v[1] - c.v[0];
      b2Vec2 nn = b2Vec2(d.y, -d.x);
      nn.Normalize();
      c.n[0] = nn;
      c.n[1] = -nn;
      c.count = 2;
      c.normals = 2;
      break;
    }
    default:
      break;
  }
  return c;
}

// Largest separation of B from A along A's face normals (negative while they overlap).
float MaxSeparation(const Core& a, const Core& b, b2Vec2& axis) {
  float best = -std::numeric_limits<float>::max();
  for (int i = 0; i < a.normals; ++i) {
    b2Vec2 face = a.count == 2 ? a.v[0] : a.v[i];  // both faces of an edge lie on its one line
    float s = std::numeric_limits<float>::max();
    for (int k = 0; k < b.count; ++k) s = std::min(s, b2Dot(a.n[i], b.v[k] - face));
    if (s > best) {
      best = s;
      axis = a.n[i];
    }
  }
  return best;
}

struct Signed {
  float distance;
  b2Vec2 pA, pB, normal;
};

// Closest points of the two shapes' cores (radii left out: the callers add them as they need).
b2DistanceOutput CoreDistance(const b2Shape* sa, int ia, const b2Transform& xa, const b2Shape* sb, int ib,
                              const b2Transform& xb) {
  b2DistanceInput in;
  in.proxyA.Set(sa, ia);
  in.proxyB.Set(sb, ib);
  in.transformA = xa;
  in.transformB = xb;
  in.useRadii = false;
  b2SimplexCache cache;
  cache.count = 0;
  b2DistanceOutput out;
  b2Distance(&out, &cache, &in);
  return out;
}

Signed SignedDistance(const b2Shape* sa, int ia, const b2Transform& xa, const b2Shape* sb, int ib,
                      const b2Transform& xb) {
  b2DistanceOutput out = CoreDistance(sa, ia, xa, sb, ib, xb);
  float ra = CoreRadius(sa), rb = CoreRadius(sb);
  Signed r;
  if (out.distance > kTouch) {
    b2Vec2 n = out.pointB - out.pointA;
    n.Normalize();
    r.distance = out.distance - ra - rb;
    r.pA = out.pointA + ra * n;
    r.pB = out.pointB - rb * n;
    r.normal = n;
    return r;
  }
  // The cores overlap: the depth is the smallest push that parts them, the largest face separation.
  Core ca = CoreOf(sa, ia, xa), cb = CoreOf(sb, ib, xb);
  b2Vec2 axisA(1, 0), axisB(1, 0);
  float sepA = MaxSeparation(ca, cb, axisA);  // along A's normals, pointing from A to B
  float sepB = MaxSeparation(cb, ca, axisB);  // along B's normals, pointing from B to A
  float sep;
  b2Vec2 n;
  if (ca.normals == 0 && cb.normals == 0) {
    sep = 0;
    n = b2Vec2(1, 0);
  } else if (cb.normals == 0 || (ca.normals > 0 && sepA >= sepB)) {
    sep = sepA;
    n = axisA;
  } else {
    sep = sepB;
    n = -axisB;
  }
  r.distance = std::min(sep, 0.0f) - ra - rb;
  r.pA = out.pointA;
  r.pB = out.pointA + r.distance * n;
  r.normal = n;
  return r;
}

bool ShapesTouch(const b2Shape* sa, int ia, const b2Transform& xa, const b2Shape* sb, int ib, const b2Transform& xb) {
  b2DistanceOutput out = CoreDistance(sa, ia, xa, sb, ib, xb);
  return out.distance <= CoreRadius(sa) + CoreRadius(sb) + kTouch;
}

// The query grid's cells are half a unit square, about the size of an idea's probes. A shape spanning more
// than kWideCells cells either way is tried by every query instead of being filed under each of them.
constexpr float kCellsPerUnit = 2.0f;
constexpr int32_t kWideCells = 16;

int32_t CellOf(float v) {
  // Clamped so that a shape flung far away still has a cell (positions are read within a million units).
  return static_cast<int32_t>(std::clamp(std::floor(v * kCellsPerUnit), -1.0e9f, 1.0e9f));
}

uint64_t CellKey(int32_t x, int32_t y) {
  return (static_cast<uint64_t>(static_cast<uint32_t>(x)) << 32) | static_cast<uint32_t>(y);
}

using QueryShape = PhysicsWorld::QueryShape;

QueryShape QueryShapeOf(const b2Shape* s, int child, const b2Transform& xf) {
  QueryShape q;
  switch (s->GetType()) {
    case b2Shape::e_circle: {
      b2Vec2 c = b2Mul(xf, static_cast<const b2CircleShape*>(s)->m_p);
      q = QueryShape::DiscAt(c.x, c.y, s->m_radius);
      break;
    }
    case b2Shape::e_polygon: {
      // The same world corners GJK works from.
      auto* p = static_cast<const b2PolygonShape*>(s);
      b2Vec2 v[b2_maxPolygonVertices];
      b2Vec2 lo = v[0] = b2Mul(xf, p->m_vertices[0]), hi = lo;
      for (int i = 1; i < p->m_count; ++i) {
        v[i] = b2Mul(xf, p->m_vertices[i]);
        lo = b2Min(lo, v[i]);
        hi = b2Max(hi, v[i]);
      }
      bool rect = p->m_count == 4;
      for (int i = 0; rect && i < 4; ++i) {
        const b2Vec2 a = v[i], b = v[(i + 1) % 4];
        rect = (a.x == b.x) != (a.y == b.y);
      }
      q = {rect ? QueryShape::Rect : QueryShape::Other, lo.x, lo.y, hi.x, hi.y};
      break;
    }
    case b2Shape::e_edge: {
      auto* e = static_cast<const b2EdgeShape*>(s);
      b2Vec2 a = b2Mul(xf, e->m_vertex1), b = b2Mul(xf, e->m_vertex2);
      q = {QueryShape::Other, std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
      break;
    }
    default: {
      b2AABB box;
      s->ComputeAABB(&box, xf, child);
      q = {QueryShape::Other, box.lowerBound.x, box.lowerBound.y, box.upperBound.x, box.upperBound.y};
      break;
    }
  }
  return q;
}

// How far from the touching line a decision from the boxes must be: far above kTouch, and above what GJK's floats
// can be off by at that distance from the origin. Closer calls go to GJK.
float QuerySlack(b2Vec2 at) { return 1e-3f * std::max(1.0f, (std::abs(at.x) + std::abs(at.y)) * 0.01f); }

// Whether the shapes touch, decided from their boxes where that is clear by more than `slack`: 1 touching,
// 0 apart, -1 for GJK to tell. Agrees with ShapesTouch wherever it answers.
int QuickTouch(const QueryShape& a, const QueryShape& b, float slack) {
  const float gx = std::max(a.x0 - b.x1, b.x0 - a.x1);
  const float gy = std::max(a.y0 - b.y1, b.y0 - a.y1);
  if (gx > slack || gy > slack) return 0;
  if (a.kind == QueryShape::Rect && b.kind == QueryShape::Rect) return gx < -slack && gy < -slack ? 1 : -1;
  if (a.kind == QueryShape::Disc && b.kind == QueryShape::Disc) {
    float dx = a.cx - b.cx, dy = a.cy - b.cy, d = std::sqrt(dx * dx + dy * dy), r = a.r + b.r;
    return d < r - slack ? 1 : d > r + slack ? 0 : -1;
  }
  const QueryShape* disc = a.kind == QueryShape::Disc ? &a : b.kind == QueryShape::Disc ? &b : nullptr;
  const QueryShape* rect = a.kind == QueryShape::Rect ? &a : b.kind == QueryShape::Rect ? &b : nullptr;
  if (!disc || !rect) return -1;
  const float cx = disc->cx, cy = disc->cy;
  if (cx > rect->x0 + slack && cx < rect->x1 - slack && cy > rect->y0 + slack && cy < rect->y1 - slack)
    return 1;  // the centre well inside
  const float dx = std::max({rect->x0 - cx, 0.0f, cx - rect->x1});
  const float dy = std::max({rect->y0 - cy, 0.0f, cy - rect->y1});
  const float d = std::sqrt(dx * dx + dy * dy);
  return d < disc->r - slack ? 1 : d > disc->r + slack ? 0 : -1;
}

float AngleOf(const Transform& t) { return t.rotation().ZRadians(); }

}  // namespace

// ---- Box2D callbacks ---------------------------------------------------------------------------------------------

struct PhysicsWorld::Listener final : b2ContactListener {
  PhysicsWorld* w;
  explicit Listener(PhysicsWorld* world) : w(world) {}
  void BeginContact(b2Contact* c) override {
    if (c->GetFixtureA()->IsSensor() || c->GetFixtureB()->IsSensor()) w->OnBeginContact(c->GetFixtureA(), c->GetFixtureB());
  }
  void EndContact(b2Contact* c) override {
    if (c->GetFixtureA()->IsSensor() || c->GetFixtureB()->IsSensor()) w->OnEndContact(c->GetFixtureA(), c->GetFixtureB());
  }
};

struct PhysicsWorld::Filter final : b2ContactFilter {
  PhysicsWorld* w;
  explicit Filter(PhysicsWorld* world) : w(world) {}
  bool ShouldCollide(b2Fixture* a, b2Fixture* b) override { return w->OnShouldCollide(a, b); }
};

PhysicsWorld::PhysicsWorld(Engine& engine) : engine_(engine) {
  Vector2 g = engine_.project().gravity;
  world_ = std::make_unique<b2World>(b2Vec2(g.x, g.y));
  listener_ = std::make_unique<Listener>(this);
  filter_ = std::make_unique<Filter>(this);
  world_->SetContactListener(listener_.get());
  world_->SetContactFilter(filter_.get());
  matrix_ = engine_.project().collides;
}

PhysicsWorld::~PhysicsWorld() {
  // Transforms and components outliving the world (kept by handles) must not reach back into it.
  for (auto& [t, w] : watched_) t->SetWatch(nullptr);
  for (Collider2D* c : colliders_) {
    if (!c) continue;
    c->world_ = nullptr;
    c->fixtures_.clear();
    c->b2body_ = nullptr;
    c->body_ = nullptr;
  }
  for (Rigidbody2D* rb : bodies_) {
    if (!rb) continue;
    rb->world_ = nullptr;
    rb->body_ = nullptr;
    rb->colliders_.clear();
  }
  world_->SetContactListener(nullptr);
  pairs_.clear();
  exits_.clear();
}

int PhysicsWorld::bodyCount() const { return static_cast<int>(bodies_.size() - freeBodies_); }

void PhysicsWorld::CloseUpLists() {
  if (freeColliders_ > 64 && freeColliders_ * 2 > colliders_.size()) {
    size_t kept = 0;
    for (size_t i = 0; i < colliders_.size(); ++i)
      if (colliders_[i]) {
        colliders_[kept] = colliders_[i];
        colliderXf_[kept] = colliderXf_[i];
        colliders_[kept]->worldSlot_ = kept;
        ++kept;
      }
    colliders_.resize(kept);
    colliderXf_.resize(kept);
    freeColliders_ = 0;
  }
  if (freeBodies_ > 64 && freeBodies_ * 2 > bodies_.size()) {
    size_t kept = 0;
    for (size_t i = 0; i < bodies_.size(); ++i)
      if (bodies_[i]) {
        bodies_[kept] = bodies_[i];
        bodyXf_[kept] = bodyXf_[i];
        bodies_[kept]->worldSlot_ = kept;
        ++kept;
      }
    bodies_.resize(kept);
    bodyXf_.resize(kept);
    freeBodies_ = 0;
  }
}

PhysicsWorld::PairKey PhysicsWorld::KeyOf(const Collider2D* a, const Collider2D* b) {
  return a->id_ < b->id_ ? PairKey{a->id_, b->id_} : PairKey{b->id_, a->id_};
}

bool PhysicsWorld::OnShouldCollide(b2Fixture* fa, b2Fixture* fb) {
  Collider2D* a = ColliderOf(fa);
  Collider2D* b = ColliderOf(fb);
  if (!a || !b || a == b) return false;
  if (!((matrix_[a->layer_ & 31] >> (b->layer_ & 31)) & 1u)) return false;
  return !PairIgnored(a, b);
}

bool PhysicsWorld::GroupIgnores(const Collider2D* a, const Collider2D* b) const {
  if (a->group_ == 0 || a->group_ != b->group_ || a->groupOrder_ == b->groupOrder_) return false;
  return (a->groupOrder_ > b->groupOrder_ ? a : b)->ignoresEarlier_;
}

bool PhysicsWorld::PairIgnored(const Collider2D* a, const Collider2D* b) const {
  if (!pairRules_.empty()) {
    auto it = pairRules_.find(KeyOf(a, b));
    if (it != pairRules_.end()) return it->second;
  }
  return GroupIgnores(a, b);
}

void PhysicsWorld::OnBeginContact(b2Fixture* fa, b2Fixture* fb) {
  Collider2D* a = ColliderOf(fa);
  Collider2D* b = ColliderOf(fb);
  if (!a || !b) return;
  Pair& p = pairs_[KeyOf(a, b)];
  if (p.contacts++ == 0) {
    if (a->id_ > b->id_) std::swap(a, b);
    p.a = std::static_pointer_cast<Collider2D>(a->shared_from_this());
    p.b = std::static_pointer_cast<Collider2D>(b->shared_from_this());
    p.delivered = false;
  }
}

void PhysicsWorld::OnEndContact(b2Fixture* fa, b2Fixture* fb) {
  Collider2D* a = ColliderOf(fa);
  Collider2D* b = ColliderOf(fb);
  if (!a || !b) return;
  auto it = pairs_.find(KeyOf(a, b));
  if (it == pairs_.end() || --it->second.contacts > 0) return;
  Pair& p = it->second;
  if (p.delivered) {
    Exit e{p.a, p.b, {}, {}};
    if (p.a->body_) e.bodyA = p.a->body_->gameObject();
    if (p.b->body_) e.bodyB = p.b->body_->gameObject();
    exits_.push_back(std::move(e));
  }
  pairs_.erase(it);
}

// ---- colliders and bodies ----------------------------------------------------------------------------------------

void PhysicsWorld::AddCollider(Collider2D* c) {
  if (c->world_) return;
  c->world_ = this;
  if (c->id_ == 0) c->id_ = nextId_++;
  c->worldSlot_ = colliders_.size();
  colliders_.push_back(c);
  colliderXf_.push_back(c->transform());
  Watch(c->transform(), nullptr, c);
  Attach(c);
}

void PhysicsWorld::Watch(Transform* t, Rigidbody2D* rb, Collider2D* c) {
  Watched& w = watched_[t];
  if (rb) w.bodies.push_back(rb);
  if (c) w.colliders.push_back(c);
  t->SetWatch(this);
  // Changed before it was watched: synced as if it had just moved.
  if (t->hasChanged) moved_.push_back(t);
}

void PhysicsWorld::Unwatch(Transform* t, Rigidbody2D* rb, Collider2D* c) {
  auto it = watched_.find(t);
  if (it == watched_.end()) return;
  if (rb) std::erase(it->second.bodies, rb);
  if (c) std::erase(it->second.colliders, c);
  if (it->second.bodies.empty() && it->second.colliders.empty()) {
    t->SetWatch(nullptr);
    watched_.erase(it);
    std::erase(moved_, t);
  }
}

void PhysicsWorld::TransformGone(Transform& t) {
  std::erase(moved_, &t);
  watched_.erase(&t);
}

void PhysicsWorld::RemoveCollider(Collider2D* c) {
  if (c->world_ != this) return;
  Detach(c);
  if (c->worldSlot_ < colliders_.size() && colliders_[c->worldSlot_] == c) {
    if (Transform* t = colliderXf_[c->worldSlot_]) Unwatch(t, nullptr, c);
    colliders_[c->worldSlot_] = nullptr;
    colliderXf_[c->worldSlot_] = nullptr;
    ++freeColliders_;
  }
  std::erase(dirty_, c);
  c->queuedDirty_ = false;
  c->world_ = nullptr;
  if (c->IsDestroyRequested() || c->IsDestroyed()) ForgetPairRules(c);
}

void PhysicsWorld::ForgetPairRules(Collider2D* c) {
  if (c->id_ == 0 || partners_.empty()) return;
  auto it = partners_.find(c->id_);
  if (it == partners_.end()) return;
  for (uint64_t other : it->second.ids) pairRules_.erase(c->id_ < other ? PairKey{c->id_, other} : PairKey{other, c->id_});
  partners_.erase(it);
}

void PhysicsWorld::MarkDirty(Collider2D* c) {
  c->dirty_ = true;
  if (!c->queuedDirty_) {
    c->queuedDirty_ = true;
    dirty_.push_back(c);
  }
}

void PhysicsWorld::EnsureBody(Rigidbody2D* rb) {
  if (rb->body_) return;
  rb->world_ = this;
  Transform* t = rb->transform();
  Vector3 p = t->position();
  b2BodyDef def;
  def.type = rb->bodyType_ == RigidbodyType2D::Dynamic     ? b2_dynamicBody
             : rb->bodyType_ == RigidbodyType2D::Kinematic ? b2_kinematicBody
                                                           : b2_staticBody;
  def.position.Set(p.x, p.y);
  def.angle = AngleOf(*t);
  def.linearVelocity = B2(rb->velocity_);
  def.angularVelocity = rb->angularVelocity_ * kDeg2Rad;
  def.linearDamping = rb->drag_;
  def.angularDamping = rb->angularDrag_;
  def.gravityScale = rb->gravityScale_;
  def.fixedRotation = rb->freezeRotation_;
  def.allowSleep = rb->sleepingAllowed_;
  def.enabled = rb->ActiveInWorld();
  def.userData.pointer = reinterpret_cast<uintptr_t>(rb);
  rb->body_ = world_->CreateBody(&def);
  rb->lastPosition_ = {p.x, p.y};
  rb->lastAngle_ = def.angle;
  rb->lastScale_ = t->lossyScale();
  rb->worldSlot_ = bodies_.size();
  bodies_.push_back(rb);
  bodyXf_.push_back(rb->transform());
  Watch(rb->transform(), rb, nullptr);
  rb->ApplyMass();
  // Colliders already standing on their own below this object now belong to it.
  for (Collider2D* c : rb->gameObject()->GetComponentsInChildren<Collider2D>(true))
    if (c->world_ == this && c->b2body_ && c->body_ != c->gameObject()->GetComponentInParent<Rigidbody2D>()) {
      Detach(c);
      Attach(c);
    }
}

void PhysicsWorld::DestroyBody(Rigidbody2D* rb) {
  if (!rb->body_) return;
  auto carried = rb->colliders_;
  for (Collider2D* c : carried) Detach(c);
  world_->DestroyBody(rb->body_);
  rb->body_ = nullptr;
  if (rb->worldSlot_ < bodies_.size() && bodies_[rb->worldSlot_] == rb) {
    if (Transform* t = bodyXf_[rb->worldSlot_]) Unwatch(t, rb, nullptr);
    bodies_[rb->worldSlot_] = nullptr;
    bodyXf_[rb->worldSlot_] = nullptr;
    ++freeBodies_;
  }
  // Colliders that outlive their body (only the body was removed) stand on their own or join an outer body.
  for (Collider2D* c : carried)
    if (c->world_ == this && !c->IsDestroyRequested()) Attach(c);
}

void PhysicsWorld::Attach(Collider2D* c) {
  Rigidbody2D* rb = c->gameObject()->GetComponentInParent<Rigidbody2D>();
  if (rb && rb->IsDestroyRequested()) rb = nullptr;
  if (rb) {
    EnsureBody(rb);
    c->body_ = rb;
    c->b2body_ = rb->body_;
    rb->colliders_.push_back(c);
  } else {
    Transform* t = c->transform();
    Vector3 p = t->position();
    b2BodyDef def;
    def.type = b2_staticBody;
    def.position.Set(p.x, p.y);
    def.angle = AngleOf(*t);
    c->body_ = nullptr;
    c->b2body_ = world_->CreateBody(&def);
  }
  BuildFixtures(c);
  if (rb) rb->ApplyMass();
}

void PhysicsWorld::Detach(Collider2D* c) {
  if (!c->b2body_) return;
  DropSources(c);
  for (b2Fixture* f : c->fixtures_) c->b2body_->DestroyFixture(f);
  c->fixtures_.clear();
  if (c->body_) {
    std::erase(c->body_->colliders_, c);
    c->body_->ApplyMass();
  } else {
    world_->DestroyBody(c->b2body_);
  }
  c->body_ = nullptr;
  c->b2body_ = nullptr;
}

namespace {

// The collider's shapes in its Box2D body's frame; empty when the geometry is unusable.
std::vector<ShapeSpec> ShapesFor(const Collider2D& c, const b2Body& body) {
  std::vector<ShapeSpec> out;
  ColliderGeometry g = c.Geometry();
  if (g.kind == ColliderGeometry::Kind::None) return out;
  Frame f(*c.transform());
  b2Transform bx = body.GetTransform();
  auto toBody = [&](Vector2 local) { return b2MulT(bx, B2(f(local))); };
  if (g.kind == ColliderGeometry::Kind::Circle) {
    ShapeSpec s;
    s.type = b2Shape::e_circle;
    s.circle.m_p = toBody(g.center);
    s.circle.m_radius = g.radius * std::max(f.ex.Magnitude(), f.ey.Magnitude());
    if (s.circle.m_radius > 0) out.push_back(s);
    return out;
  }
  std::vector<b2Vec2> pts;
  for (Vector2 p : g.points) pts.push_back(toBody(p));
  if (g.kind == ColliderGeometry::Kind::Chain) {
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
      if (b2DistanceSquared(pts[i], pts[i + 1]) < b2_linearSlop * b2_linearSlop) continue;
      ShapeSpec s;
      s.type = b2Shape::e_edge;
      s.edge.SetTwoSided(pts[i], pts[i + 1]);
      out.push_back(s);
    }
    return out;
  }
  ShapeSpec s;
  s.type = b2Shape::e_polygon;
  if (pts.size() <= b2_maxPolygonVertices && IsConvex(pts)) {
    if (MakePolygon(pts, s.polygon)) out.push_back(s);
    return out;
  }
  for (auto& tri : Triangulate(pts)) {
    std::vector<b2Vec2> t(tri.begin(), tri.end());
    if (MakePolygon(t, s.polygon)) out.push_back(s);
  }
  return out;
}

}  // namespace

void PhysicsWorld::BuildFixtures(Collider2D* c) {
  c->layer_ = c->gameObject()->layer();
  c->dirty_ = false;
  DropSources(c);
  std::vector<ShapeSpec> shapes = ShapesFor(*c, *c->b2body_);
  if (shapes.empty()) {
    if (!c->warnedShape_) {
      c->warnedShape_ = true;
      Log::Warning(c->TypeName() + " on '" + c->gameObject()->name() +
                   "' has no usable shape (too small, too few points or degenerate); it is left out of the physics world.");
    }
    return;
  }
  for (const ShapeSpec& s : shapes) {
    b2FixtureDef fd;
    fd.shape = s.shape();
    fd.density = c->isTrigger_ ? 0.0f : 1.0f;
    fd.friction = c->friction_;
    fd.restitution = c->bounciness_;
    fd.isSensor = c->isTrigger_;
    fd.userData.pointer = reinterpret_cast<uintptr_t>(c);
    c->fixtures_.push_back(c->b2body_->CreateFixture(&fd));
  }
  AddSources(c);
}

// Brings a collider's shapes up to date. Shapes that only changed in size or place are edited where they stand so
// that the contacts (and so the triggers) they are in carry on; only a change in their number or kind rebuilds them.
void PhysicsWorld::RefreshShape(Collider2D* c) {
  if (!c->b2body_) return;
  std::vector<ShapeSpec> shapes = ShapesFor(*c, *c->b2body_);
  bool sameLayout = shapes.size() == c->fixtures_.size();
  for (size_t i = 0; sameLayout && i < shapes.size(); ++i)
    sameLayout = c->fixtures_[i]->GetType() == shapes[i].type && c->fixtures_[i]->IsSensor() == c->isTrigger_;
  if (!sameLayout || shapes.empty()) {
    // (BuildFixtures takes the old shapes out of the query index and files the new ones.)
    for (b2Fixture* f : c->fixtures_) c->b2body_->DestroyFixture(f);
    c->fixtures_.clear();
    BuildFixtures(c);
    if (c->body_) c->body_->ApplyMass();
    return;
  }
  bool changed = false;
  for (size_t i = 0; i < shapes.size(); ++i) {
    b2Shape* s = c->fixtures_[i]->GetShape();
    if (SameShape(s, shapes[i])) continue;
    changed = true;
    switch (shapes[i].type) {
      case b2Shape::e_circle: *static_cast<b2CircleShape*>(s) = shapes[i].circle; break;
      case b2Shape::e_polygon: *static_cast<b2PolygonShape*>(s) = shapes[i].polygon; break;
      case b2Shape::e_edge: *static_cast<b2EdgeShape*>(s) = shapes[i].edge; break;
      default: break;
    }
  }
  c->dirty_ = false;
  if (!changed) return;
  // Re-placing the body at its own pose refreshes the broad-phase boxes of the edited shapes.
  c->b2body_->SetTransform(c->b2body_->GetPosition(), c->b2body_->GetAngle());
  if (c->body_) c->body_->ApplyMass();
  // The same shapes, edited: the query index takes their new form (the caller files them again).
  if (indexStale_) return;
  const b2Transform identity(b2Vec2(0, 0), b2Rot(0));
  for (uint32_t k = c->firstSource_, end = k + c->sourceCount_; k < end; ++k)
    querySources_[k].local = QueryShapeOf(querySources_[k].fixture->GetShape(), querySources_[k].child, identity);
}

void PhysicsWorld::ApplyDirty() {
  auto dirty = std::move(dirty_);
  dirty_.clear();
  for (Collider2D* c : dirty) {
    c->queuedDirty_ = false;
    if (c->world_ == this && c->dirty_) {
      RefreshShape(c);
      Refile(c);
    }
  }
}

void PhysicsWorld::SyncMoved() {
  ApplyDirty();
  // The slots of the moved transforms, visited in slot order (bodies first, then colliders) as a scan of every slot
  // would: Box2D pairs what it is told of in the order it is told.
  movedBodies_.clear();
  movedColliders_.clear();
  for (Transform* t : moved_) {
    if (!t->hasChanged) continue;
    auto it = watched_.find(t);
    if (it == watched_.end()) continue;
    for (Rigidbody2D* rb : it->second.bodies) movedBodies_.push_back(rb->worldSlot_);
    for (Collider2D* c : it->second.colliders) movedColliders_.push_back(c->worldSlot_);
  }
  moved_.clear();
  for (std::vector<size_t>* slots : {&movedBodies_, &movedColliders_}) {
    std::sort(slots->begin(), slots->end());
    slots->erase(std::unique(slots->begin(), slots->end()), slots->end());
  }
  touched_.clear();
  for (size_t i : movedBodies_) {
    Transform* t = bodyXf_[i];
    if (!t || !t->hasChanged) continue;
    touched_.push_back(t);
    Rigidbody2D* rb = bodies_[i];
    Vector3 p = t->position();
    float a = AngleOf(*t);
    b2Vec2 bp = rb->body_->GetPosition();
    if (std::abs(bp.x - p.x) > 1e-6f || std::abs(bp.y - p.y) > 1e-6f || std::abs(rb->body_->GetAngle() - a) > 1e-6f) {
      rb->body_->SetTransform({p.x, p.y}, a);
      // A moved body must look at its contacts again; asleep, Box2D would keep the old ones.
      if (rb->bodyType_ != RigidbodyType2D::Static) rb->body_->SetAwake(true);
    }
    rb->lastPosition_ = {p.x, p.y};
    rb->lastAngle_ = a;
  }
  // Every collider of a moved body is below its transform, so it is visited here too.
  for (size_t i : movedColliders_) {
    Transform* t = colliderXf_[i];
    if (!t || !t->hasChanged) continue;
    touched_.push_back(t);
    Collider2D* c = colliders_[i];
    if (!c->b2body_) continue;
    Rigidbody2D* owner = c->gameObject()->GetComponentInParent<Rigidbody2D>();
    if (owner != c->body_) {  // re-parented under another body, or out from under one
      Detach(c);
      Attach(c);
      continue;
    }
    if (!c->body_) {
      Vector3 p = t->position();
      float a = AngleOf(*t);
      b2Vec2 bp = c->b2body_->GetPosition();
      if (std::abs(bp.x - p.x) > 1e-6f || std::abs(bp.y - p.y) > 1e-6f || std::abs(c->b2body_->GetAngle() - a) > 1e-6f)
        c->b2body_->SetTransform({p.x, p.y}, a);
    }
    RefreshShape(c);
    Refile(c);
  }
  for (Transform* t : touched_) t->hasChanged = false;
  syncedSerial_ = Transform::changeSerial;
}

void PhysicsWorld::Refile(Collider2D* c) {
  // A rebuilt or re-placed index comes anyway; a collider it does not hold has nothing to file.
  if (indexStale_ || indexMoved_) return;
  for (uint32_t k = c->firstSource_, end = k + c->sourceCount_; k < end; ++k) {
    querySources_[k].world = Placed(querySources_[k]);
    File(k);
  }
}

void PhysicsWorld::PushSources(Collider2D* c) {
  c->firstSource_ = static_cast<uint32_t>(querySources_.size());
  c->sourceCount_ = 0;
  // A body switched off has no shapes in Box2D's tree either.
  if (!c->b2body_ || !c->b2body_->IsEnabled()) return;
  const b2Transform identity(b2Vec2(0, 0), b2Rot(0));
  for (b2Fixture* f : c->fixtures_)
    for (int i = 0, n = f->GetShape()->GetChildCount(); i < n; ++i) {
      querySources_.push_back({QueryShapeOf(f->GetShape(), i, identity), {}, f, c->b2body_, c, i, {}, false});
      ++c->sourceCount_;
    }
  boxes_.resize(querySources_.size());
}

void PhysicsWorld::AddSources(Collider2D* c) {
  if (indexStale_) return;
  PushSources(c);
  Refile(c);
}

void PhysicsWorld::DropSources(Collider2D* c) {
  const uint32_t first = c->firstSource_, count = c->sourceCount_;
  c->sourceCount_ = 0;
  if (indexStale_) return;
  for (uint32_t k = first; k < first + count && k < querySources_.size(); ++k) {
    // Counts left from an older index may name other colliders' sources: only its own are dropped.
    if (querySources_[k].collider != c) continue;
    Unfile(k);
    querySources_[k].collider = nullptr;
    querySources_[k].fixture = nullptr;
    ++deadSources_;
  }
  // Holes are closed by building the index anew, once they are half of it.
  if (deadSources_ > 64 && deadSources_ * 2 > querySources_.size()) indexStale_ = true;
}

void PhysicsWorld::CheckLayers() {
  if (engine_.project().collides != matrix_) {
    matrix_ = engine_.project().collides;
    RefilterAll();
  }
  for (Collider2D* c : colliders_) {
    if (!c) continue;
    int layer = c->gameObject()->layer();
    if (layer == c->layer_) continue;
    c->layer_ = layer;
    for (b2Fixture* f : c->fixtures_) f->Refilter();
  }
}

void PhysicsWorld::RefilterAll() {
  matrix_ = engine_.project().collides;
  for (Collider2D* c : colliders_) {
    if (!c) continue;
    c->layer_ = c->gameObject()->layer();
    for (b2Fixture* f : c->fixtures_) f->Refilter();
  }
}

void PhysicsWorld::SetIgnoreCollision(Collider2D* a, Collider2D* b, bool ignore) {
  if (!a || !b || a == b) return;
  // Ids are handed out on joining the world; a collider not yet in it gets its id now so the pair is remembered.
  if (a->id_ == 0) a->id_ = nextId_++;
  if (b->id_ == 0) b->id_ = nextId_++;
  const PairKey k = KeyOf(a, b);
  if (ignore == GroupIgnores(a, b)) {
    pairRules_.erase(k);  // the group says so already; the partner lists shed the stale id later
  } else {
    auto [it, added] = pairRules_.try_emplace(k, ignore);
    it->second = ignore;
    if (added) {
      for (const PairKey& side : {k, PairKey{k.second, k.first}}) {
        const uint64_t self = side.first;
        Partners& p = partners_[self];
        p.ids.push_back(side.second);
        if (p.ids.size() < p.compactAt) continue;
        // Stale ids go, and so do repeats (a pair switched off and on again is listed once more each time).
        std::erase_if(p.ids, [&](uint64_t o) { return !pairRules_.count(self < o ? PairKey{self, o} : PairKey{o, self}); });
        std::sort(p.ids.begin(), p.ids.end());
        p.ids.erase(std::unique(p.ids.begin(), p.ids.end()), p.ids.end());
        p.compactAt = std::max<size_t>(8, p.ids.size() * 2);
      }
    }
  }
  for (Collider2D* c : {a, b})
    for (b2Fixture* f : c->fixtures_) f->Refilter();
}

bool PhysicsWorld::IsIgnoringCollision(const Collider2D* a, const Collider2D* b) const {
  if (!a || !b || a == b) return false;
  if (!a->id_ || !b->id_) return GroupIgnores(a, b);
  return PairIgnored(a, b);
}

void PhysicsWorld::JoinCollisionGroup(const std::vector<Collider2D*>& members, const Object& owner,
                                      bool ignoreEarlier) {
  uint32_t g = 0;
  if (auto it = groupOf_.find(&owner); it != groupOf_.end()) {
    // An owner that is gone may have left its address to a newcomer, which gets a group of its own.
    const std::shared_ptr<const Object> alive = groups_[it->second - 1].owner.lock();
    if (alive.get() == &owner) g = it->second;
  }
  if (g == 0) {
    groups_.push_back({owner.weak_from_this(), 0});
    g = static_cast<uint32_t>(groups_.size());
    groupOf_[&owner] = g;
  }
  const uint32_t order = ++groups_[g - 1].joined;
  for (Collider2D* c : members) {
    if (!c) continue;
    c->group_ = g;
    c->groupOrder_ = order;
    c->ignoresEarlier_ = ignoreEarlier;
    for (b2Fixture* f : c->fixtures_) f->Refilter();
  }
}

// ---- the step ----------------------------------------------------------------------------------------------------

void PhysicsWorld::FixedStep() {
  CloseUpLists();
  CheckLayers();
  SyncTransforms();
  const ProjectSettings& ps = engine_.project();
  world_->SetGravity({ps.gravity.x, ps.gravity.y});
  world_->Step(engine_.time().FixedDeltaTime(), ps.velocityIterations, ps.positionIterations);
  indexMoved_ = true;
  WriteBack();
  DeliverTriggers();
}

void PhysicsWorld::WriteBack() {
  // Nothing but the step has moved since the sync before it: once the poses are written, all is in sync again.
  const bool clean = syncedSerial_ == Transform::changeSerial && dirty_.empty();
  for (Rigidbody2D* rb : bodies_) {
    if (!rb) continue;
    b2Body* b = rb->body_;
    if (b->GetType() == b2_staticBody || !b->IsEnabled() || !b->IsAwake()) continue;
    b2Vec2 p = b->GetPosition();
    float a = b->GetAngle();
    if (p.x == rb->lastPosition_.x && p.y == rb->lastPosition_.y && a == rb->lastAngle_) continue;
    Transform* t = rb->transform();
    float z = t->parent() ? t->position().z : t->localPosition().z;
    if (!rb->freezeRotation_ || a != rb->lastAngle_) {
      const Quaternion q = Quaternion::FromZDegrees(a * kRad2Deg);
      t->SetPoseFromPhysics({p.x, p.y, z}, &q);
    } else {
      t->SetPoseFromPhysics({p.x, p.y, z}, nullptr);
    }
    rb->lastPosition_ = {p.x, p.y};
    rb->lastAngle_ = a;
  }
  if (clean) {
    syncedSerial_ = Transform::changeSerial;
  } else if (dirty_.empty()) {
    bool pending = false;
    for (Transform* t : bodyXf_) pending |= t && t->hasChanged;
    for (Transform* t : colliderXf_) pending |= t && t->hasChanged;
    if (!pending) syncedSerial_ = Transform::changeSerial;
  }
}

void PhysicsWorld::SceneLoaded(Scene&) {
  // Calls still owed to objects of the scene just left are dropped; the new scene starts clean.
  exits_.clear();
}

// ---- trigger delivery ----------------------------------------------------------------------------------------------

void PhysicsWorld::Deliver(int kind, Collider2D& self, Collider2D& other, GameObject* bodyObject) {
  GameObject* go = self.gameObject();
  const unsigned handler = kind == 0 ? kTriggerEnterHandler : kind == 1 ? kTriggerStayHandler : kTriggerExitHandler;
  auto send = [&](GameObject* target) {
    if (!target || target->IsDestroyed()) return;
    // Most objects that overlap have nothing that listens (a stay is sent every step for every pair).
    bool listens = false;
    for (auto& comp : target->components()) listens |= (comp->callHandlers() & handler) != 0;
    if (!listens) return;
    auto comps = target->components();  // a call may add components
    for (auto& comp : comps) {
      if (comp->IsDestroyed() || !comp->isActiveAndEnabled()) continue;
      if (kind == 0) comp->OnTriggerEnter2D(other);
      else if (kind == 1) comp->OnTriggerStay2D(other);
      else comp->OnTriggerExit2D(other);
    }
  };
  send(go);
  if (bodyObject && bodyObject != go) send(bodyObject);
}

void PhysicsWorld::Record(const char* event, Collider2D& a, Collider2D& b) {
  if (triggerLog_.size() >= maxTriggerLog) {
    ++droppedRecords_;
    return;
  }
  // The trigger side is named first; when both are triggers, the older one.
  Collider2D* t = &a;
  Collider2D* o = &b;
  if (!a.isTrigger_ && b.isTrigger_) std::swap(t, o);
  triggerLog_.push_back({engine_.time().FixedStepCount(), event, t->gameObject()->name(), o->gameObject()->name()});
}

void PhysicsWorld::DeliverTriggers() {
  if (delivering_) return;
  delivering_ = true;
  std::vector<PairKey> enters, stays;
  for (auto& [k, p] : pairs_) (p.delivered ? stays : enters).push_back(k);

  auto deliverExits = [&] {
    auto exits = std::move(exits_);
    exits_.clear();
    std::stable_sort(exits.begin(), exits.end(), [](const Exit& x, const Exit& y) {
      return std::pair(x.a->id_, x.b->id_) < std::pair(y.a->id_, y.b->id_);
    });
    for (Exit& e : exits) {
      Record("exit", *e.a, *e.b);
      Deliver(2, *e.a, *e.b, e.bodyA.Get());
      Deliver(2, *e.b, *e.a, e.bodyB.Get());
    }
  };
  auto bodyObject = [](Collider2D& c) { return c.body_ ? c.body_->gameObject() : nullptr; };

  deliverExits();
  for (const PairKey& k : enters) {
    auto it = pairs_.find(k);
    if (it == pairs_.end() || it->second.delivered) continue;
    it->second.delivered = true;
    std::shared_ptr<Collider2D> a = it->second.a, b = it->second.b;
    Record("enter", *a, *b);
    Deliver(0, *a, *b, bodyObject(*a));
    Deliver(0, *b, *a, bodyObject(*b));
  }
  for (const PairKey& k : stays) {
    auto it = pairs_.find(k);
    if (it == pairs_.end() || !it->second.delivered) continue;
    std::shared_ptr<Collider2D> a = it->second.a, b = it->second.b;
    ++stayCount_;
    Deliver(1, *a, *b, bodyObject(*a));
    Deliver(1, *b, *a, bodyObject(*b));
  }
  // Colliders switched off by the calls above leave at once rather than a step late.
  for (int round = 0; round < 4 && !exits_.empty(); ++round) deliverExits();
  delivering_ = false;
}

void PhysicsWorld::AddToReport(nlohmann::json& report) {
  if (!reportTriggers) return;
  nlohmann::json events = nlohmann::json::array();
  for (auto& r : triggerLog_)
    events.push_back({{"step", r.step}, {"event", r.event}, {"trigger", r.trigger}, {"other", r.other}});
  report["triggerEvents"] = events;
  report["triggerStays"] = stayCount_;
  if (droppedRecords_) report["triggerEventsDropped"] = droppedRecords_;
}

// ---- queries -------------------------------------------------------------------------------------------------------

PhysicsWorld::QueryShape PhysicsWorld::Placed(const QuerySource& src) const {
  const b2Transform& xf = src.body->GetTransform();
  if (src.local.kind == QueryShape::Other || xf.q.s != 0 || xf.q.c != 1)
    return QueryShapeOf(src.fixture->GetShape(), src.child, xf);
  // Unturned: the same sums b2Mul does, so the same corners GJK sees.
  const QueryShape& l = src.local;
  const float px = xf.p.x, py = xf.p.y;
  if (l.kind == QueryShape::Disc) return QueryShape::DiscAt(l.cx + px, l.cy + py, l.r);
  return {l.kind, l.x0 + px, l.y0 + py, l.x1 + px, l.y1 + py};
}

void PhysicsWorld::RefreshQueryIndex() {
  const bool rebuilt = indexStale_;
  if (indexStale_) {
    // Cells keep their room from one rebuild to the next: a crowd's releases rebuild often.
    for (auto& [key, cell] : grid_) cell.clear();
    wide_.clear();
    querySources_.clear();
    deadSources_ = 0;
    for (Collider2D* c : colliders_)
      if (c) PushSources(c);
    indexStale_ = false;
    indexMoved_ = true;
  }
  if (!indexMoved_) return;
  indexMoved_ = false;
  for (uint32_t k = 0; k < querySources_.size(); ++k) {
    if (!querySources_[k].fixture) continue;  // dropped
    querySources_[k].world = Placed(querySources_[k]);
    File(k);
  }
  if (rebuilt) std::erase_if(grid_, [](const auto& cell) { return cell.second.empty(); });
}

void PhysicsWorld::File(uint32_t k) {
  QuerySource& src = querySources_[k];
  const QueryShape& w = src.world;
  boxes_[k] = {w.x0, w.y0, w.x1, w.y1};
  // The layer it was filed with stands until RefileLayers sees a change.
  const int layer = src.layer >= 0 ? src.layer : src.collider->gameObject()->layer();
  CellRange cells;
  bool wide = !(w.x0 <= w.x1 && w.y0 <= w.y1);  // a shape with no extent (NaN) meets nothing: it waits apart
  if (!wide) {
    cells = {CellOf(w.x0), CellOf(w.y0), CellOf(w.x1), CellOf(w.y1)};
    wide = cells.x1 - cells.x0 >= kWideCells || cells.y1 - cells.y0 >= kWideCells;
    wide = wide || k > CellEntry::kSourceBits;  // beyond what an entry can name
    if (wide) cells = {};
  }
  if (wide == src.wide && cells == src.cells && layer == src.layer) return;
  Unfile(k);
  src.cells = cells;
  src.wide = wide;
  src.layer = layer;
  if (wide) {
    wide_.push_back(k);
    return;
  }
  const CellEntry entry = CellEntry::Of(k, layer);
  for (int32_t y = cells.y0; y <= cells.y1; ++y)
    for (int32_t x = cells.x0; x <= cells.x1; ++x) grid_[CellKey(x, y)].push_back(entry);
}

void PhysicsWorld::RefileLayers() {
  seenLayerChanges_ = GameObject::layerChanges;
  for (uint32_t k = 0; k < querySources_.size(); ++k) {
    QuerySource& src = querySources_[k];
    if (!src.fixture || src.layer == src.collider->gameObject()->layer()) continue;
    Unfile(k);
    File(k);
  }
}

void PhysicsWorld::Unfile(uint32_t k) {
  QuerySource& src = querySources_[k];
  if (src.wide) {
    std::erase(wide_, k);
  } else {
    for (int32_t y = src.cells.y0; y <= src.cells.y1; ++y)
      for (int32_t x = src.cells.x0; x <= src.cells.x1; ++x) {
        auto it = grid_.find(CellKey(x, y));
        if (it == grid_.end()) continue;
        std::vector<CellEntry>& cell = it->second;
        auto at = std::find_if(cell.begin(), cell.end(), [k](CellEntry e) { return e.source() == k; });
        if (at != cell.end()) {
          *at = cell.back();
          cell.pop_back();
        }
        if (cell.empty()) grid_.erase(it);
      }
  }
  src.cells = {};
  src.wide = false;
  src.layer = -1;
}

// A query shape: its box for the quick decisions, and the Box2D shape, made only when a close call needs GJK.
struct PhysicsWorld::QueryProbe {
  Vector2 center;
  float angleDegrees = 0, hx = 0, hy = 0;  // a box
  float radius = -1;                       // a circle, when 0 or more
  QueryShape quick;
  bool made = false;
  b2PolygonShape box;
  b2CircleShape circle;
  b2Transform xf;

  const b2Shape& Shape() {
    if (!made) {
      made = true;
      if (radius >= 0) {
        circle.m_radius = radius;
        xf = b2Transform(B2(center), b2Rot(0));
      } else {
        box.SetAsBox(hx, hy);
        xf = b2Transform(B2(center), b2Rot(angleDegrees * kDeg2Rad));
      }
    }
    return radius >= 0 ? static_cast<const b2Shape&>(circle) : static_cast<const b2Shape&>(box);
  }
};

void PhysicsWorld::Query(QueryProbe& probe, LayerMask mask, std::vector<Collider2D*>& out) {
  if (queryCost) {
    const auto start = std::chrono::steady_clock::now();
    if (queryThroughTree) {
      SyncTransforms();
      TreeQuery(probe, mask, out);
    } else {
      IndexQuery(probe, mask, out);
    }
    ++queryCost->queries;
    queryCost->seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return;
  }
  IndexQuery(probe, mask, out);
}

void PhysicsWorld::IndexQuery(QueryProbe& probe, LayerMask mask, std::vector<Collider2D*>& out) {
  SyncTransforms();
  out.clear();
  if (indexStale_ || indexMoved_) RefreshQueryIndex();
  if (seenLayerChanges_ != GameObject::layerChanges) RefileLayers();
  const QueryShape& q = probe.quick;
  const float slack = QuerySlack(B2(probe.center));
  // Whatever comes within touching distance of the query has its box that close too; the slack is wider.
  const float x0 = q.x0 - slack, y0 = q.y0 - slack, x1 = q.x1 + slack, y1 = q.y1 + slack;
  // Whether a source's box comes within the slack of the query's; only those are looked at closer.
  auto near = [&](uint32_t k) {
    const Box& b = boxes_[k];
    return b.x0 <= x1 && b.x1 >= x0 && b.y0 <= y1 && b.y1 >= y0;
  };
  // The layer each source was filed with is its object's now: RefileLayers above saw to that.
  auto consider = [&](uint32_t k) {
    const QuerySource& src = querySources_[k];
    const QueryShape& w = src.world;
    Collider2D* c = src.collider;
    if (std::find(out.begin(), out.end(), c) != out.end()) return;
    int touch = QuickTouch(q, w, slack);
    if (touch < 0) {
      const b2Shape& shape = probe.Shape();
      touch = ShapesTouch(&shape, 0, probe.xf, src.fixture->GetShape(), src.child, src.body->GetTransform());
    }
    if (touch) out.push_back(c);
  };
  for (uint32_t k : wide_)
    if (mask.Contains(querySources_[k].layer) && near(k)) consider(k);
  if (x0 <= x1 && y0 <= y1) {
    const CellRange r{CellOf(x0), CellOf(y0), CellOf(x1), CellOf(y1)};
    const double cellsCovered = (double(r.x1) - r.x0 + 1) * (double(r.y1) - r.y0 + 1);
    if (cellsCovered > static_cast<double>(grid_.size())) {
      // A query wider than the filed world: every filed source once, whatever its cells.
      for (uint32_t k = 0; k < querySources_.size(); ++k)
        if (!querySources_[k].wide && querySources_[k].fixture && mask.Contains(querySources_[k].layer) && near(k))
          consider(k);
    } else {
      for (int32_t y = r.y0; y <= r.y1; ++y)
        for (int32_t x = r.x0; x <= r.x1; ++x) {
          auto it = grid_.find(CellKey(x, y));
          if (it == grid_.end()) continue;
          for (CellEntry e : it->second) {
            if (!e.In(mask)) continue;
            const uint32_t k = e.source();
            if (!near(k)) continue;
            // A source filed under several of the cells is tried in the first of them the query covers.
            const Box& b = boxes_[k];
            if (std::max(CellOf(b.x0), r.x0) == x && std::max(CellOf(b.y0), r.y0) == y) consider(k);
          }
        }
    }
  }
  // Collider creation order; the list is a handful long.
  for (size_t i = 1; i < out.size(); ++i)
    for (size_t k = i; k > 0 && out[k - 1]->id_ > out[k]->id_; --k) std::swap(out[k - 1], out[k]);
#ifdef QUILLORY_QUERY_CROSSCHECK
  CrossCheck(probe, mask, out);
#endif
}

// The same answer from Box2D's own tree: every fixture whose fattened box meets the query's, by the exact test.
void PhysicsWorld::TreeQuery(QueryProbe& probe, LayerMask mask, std::vector<Collider2D*>& out) {
  struct Callback final : b2QueryCallback {
    const b2Shape* shape;
    b2Transform xf;
    LayerMask mask;
    std::vector<Collider2D*>* out;
    bool ReportFixture(b2Fixture* f) override {
      Collider2D* c = ColliderOf(f);
      if (!c || !mask.Contains(c->gameObject()->layer())) return true;
      const b2Body* b = f->GetBody();
      for (int i = 0, n = f->GetShape()->GetChildCount(); i < n; ++i)
        if (ShapesTouch(shape, 0, xf, f->GetShape(), i, b->GetTransform())) {
          out->push_back(c);
          break;
        }
      return true;
    }
  } cb;
  out.clear();
  cb.shape = &probe.Shape();
  cb.xf = probe.xf;
  cb.mask = mask;
  cb.out = &out;
  b2AABB box;
  cb.shape->ComputeAABB(&box, cb.xf, 0);
  world_->QueryAABB(&cb, box);
  std::sort(out.begin(), out.end(), [](const Collider2D* a, const Collider2D* b) { return a->id_ < b->id_; });
  out.erase(std::unique(out.begin(), out.end()), out.end());
}

#ifdef QUILLORY_QUERY_CROSSCHECK
// The index must find exactly what Box2D's own tree and the exact test find; this asks the tree again and stops the
// run at the first disagreement.
void PhysicsWorld::CrossCheck(QueryProbe& probe, LayerMask mask, const std::vector<Collider2D*>& found) {
  std::vector<Collider2D*> fromTree;
  TreeQuery(probe, mask, fromTree);
  static long long checked = 0;
  if (fromTree != found) {
    std::fprintf(stderr, "query cross-check: the index and Box2D's tree disagree after %lld queries\n", checked);
    std::abort();
  }
  if (++checked % 100000 == 0) std::fprintf(stderr, "query cross-check: %lld queries agree\n", checked);
}
#endif

void PhysicsWorld::OverlapBox(Vector2 center, Vector2 size, float angleDegrees, LayerMask mask,
                              std::vector<Collider2D*>& out) {
  out.clear();
  if (!(size.x >= 0 && size.y >= 0)) return;
  QueryProbe probe;
  probe.center = center;
  probe.angleDegrees = angleDegrees;
  probe.hx = std::max(size.x * 0.5f, 1e-6f);
  probe.hy = std::max(size.y * 0.5f, 1e-6f);
  if (angleDegrees == 0) {
    probe.quick = {QueryShape::Rect, center.x - probe.hx, center.y - probe.hy, center.x + probe.hx,
                   center.y + probe.hy};
  } else {
    probe.Shape();
    probe.quick = QueryShapeOf(&probe.box, 0, probe.xf);
  }
  Query(probe, mask, out);
}

void PhysicsWorld::OverlapCircle(Vector2 center, float radius, LayerMask mask, std::vector<Collider2D*>& out) {
  out.clear();
  if (!(radius >= 0)) return;
  QueryProbe probe;
  probe.center = center;
  probe.radius = radius;
  probe.quick = QueryShape::DiscAt(center.x, center.y, radius);
  Query(probe, mask, out);
}

void PhysicsWorld::OverlapPoint(Vector2 point, LayerMask mask, std::vector<Collider2D*>& out) {
  OverlapCircle(point, 0, mask, out);
}

std::vector<GameObject*> PhysicsWorld::PickAt(Vector2 worldPoint) {
  std::vector<Collider2D*> hits;
  OverlapPoint(worldPoint, LayerMask::Everything(), hits);
  std::stable_sort(hits.begin(), hits.end(), [](const Collider2D* a, const Collider2D* b) {
    float za = a->transform()->position().z, zb = b->transform()->position().z;
    if (za != zb) return za < zb;
    return a->id_ > b->id_;
  });
  std::vector<GameObject*> out;
  for (Collider2D* c : hits)
    if (std::find(out.begin(), out.end(), c->gameObject()) == out.end()) out.push_back(c->gameObject());
  return out;
}

ColliderDistance2D PhysicsWorld::Distance(const Collider2D& a, const Collider2D& b) {
  SyncTransforms();
  ColliderDistance2D r;
  if (a.fixtures_.empty() || b.fixtures_.empty() || &a == &b) return r;
  float best = std::numeric_limits<float>::max();
  for (b2Fixture* fa : a.fixtures_)
    for (b2Fixture* fb : b.fixtures_)
      for (int i = 0; i < fa->GetShape()->GetChildCount(); ++i)
        for (int k = 0; k < fb->GetShape()->GetChildCount(); ++k) {
          Signed s = SignedDistance(fa->GetShape(), i, fa->GetBody()->GetTransform(), fb->GetShape(), k,
                                    fb->GetBody()->GetTransform());
          if (s.distance < best) {
            best = s.distance;
            r.isValid = true;
            r.distance = std::abs(s.distance) < kTouch ? 0.0f : s.distance;
            r.pointA = V2(s.pA);
            r.pointB = V2(s.pB);
            r.normal = V2(s.normal);
          }
        }
  return r;
}

bool PhysicsWorld::ContainsPoint(const Collider2D& c, Vector2 p) {
  SyncTransforms();
  b2CircleShape point;
  point.m_radius = 0;
  b2Transform xf(B2(p), b2Rot(0));
  for (b2Fixture* f : c.fixtures_)
    for (int i = 0; i < f->GetShape()->GetChildCount(); ++i)
      if (ShapesTouch(&point, 0, xf, f->GetShape(), i, f->GetBody()->GetTransform())) return true;
  return false;
}

Bounds PhysicsWorld::BoundsOf(const Collider2D& c) {
  SyncTransforms();
  if (c.fixtures_.empty()) {
    Vector3 p = c.transform()->position();
    return {{p.x, p.y}, {}};
  }
  b2Vec2 lo(std::numeric_limits<float>::max(), std::numeric_limits<float>::max()), hi = -lo;
  if (!indexStale_ && !indexMoved_ && c.sourceCount_ > 0) {
    // The query index holds these very boxes, worked out from the same corners with the same sums.
    for (uint32_t i = c.firstSource_, end = i + c.sourceCount_; i < end; ++i) {
      const QueryShape& w = querySources_[i].world;
      lo = b2Min(lo, b2Vec2(w.x0, w.y0));
      hi = b2Max(hi, b2Vec2(w.x1, w.y1));
    }
    Vector2 l = V2(lo), h = V2(hi);
#ifdef QUILLORY_QUERY_CROSSCHECK
    indexMoved_ = true;  // the direct path below, for comparison
    const Bounds direct = BoundsOf(c);
    indexMoved_ = false;
    const Bounds fromIndex{(l + h) * 0.5f, (h - l) * 0.5f};
    if (std::memcmp(&fromIndex, &direct, sizeof(Bounds)) != 0) {
      std::fprintf(stderr, "query cross-check: bounds from the index differ from the shapes' own\n");
      std::abort();
    }
#endif
    return {(l + h) * 0.5f, (h - l) * 0.5f};
  }
  auto add = [&](b2Vec2 v) {
    lo = b2Min(lo, v);
    hi = b2Max(hi, v);
  };
  for (b2Fixture* f : c.fixtures_) {
    const b2Transform& xf = f->GetBody()->GetTransform();
    const b2Shape* s = f->GetShape();
    switch (s->GetType()) {
      case b2Shape::e_circle: {
        b2Vec2 ctr = b2Mul(xf, static_cast<const b2CircleShape*>(s)->m_p);
        b2Vec2 r(s->m_radius, s->m_radius);
        add(ctr - r);
        add(ctr + r);
        break;
      }
      case b2Shape::e_polygon: {
        auto* poly = static_cast<const b2PolygonShape*>(s);
        for (int i = 0; i < poly->m_count; ++i) add(b2Mul(xf, poly->m_vertices[i]));
        break;
      }
      case b2Shape::e_edge: {
        auto* e = static_cast<const b2EdgeShape*>(s);
        add(b2Mul(xf, e->m_vertex1));
        add(b2Mul(xf, e->m_vertex2));
        break;
      }
      default:
        break;
    }
  }
  Vector2 l = V2(lo), h = V2(hi);
  return {(l + h) * 0.5f, (h - l) * 0.5f};
}

}  // namespace qr
