// 300 characters walking on a floor between two walls, each doing its ground probe and a forward box query every
// fixed step: once through the engine (components, Rigidbody2D, colliders, CharacterController2D) and once written
// straight on Box2D with the same bodies, the same queries (exact overlap confirmed), the same smoothing and the
// same step settings. The counters report microseconds per step.
#include <benchmark/benchmark.h>

#include <box2d/b2_distance.h>
#include <box2d/box2d.h>

#include <chrono>
#include <memory>
#include <vector>

#include "GameTypes.h"
#include "agent/CharacterController2D.h"
#include "runtime/Engine.h"
#include "runtime/RuntimeModules.h"
#include "runtime/physics/BoxCollider2D.h"
#include "runtime/physics/PhysicsWorld.h"
#include "runtime/physics/Rigidbody2D.h"

namespace {

constexpr int kWalkers = 300;
constexpr float kHalfLength = 160;  // floor from -160 to 160, walls beyond
constexpr float kSpeed = 4;          // the idea's walking amount per second of steps
constexpr int kGround = 8, kIdeas = 9, kObstacles = 10;
const qr::Vector2 kBody{0.5f, 0.6f};
const qr::Vector2 kForward{0.1f, 0.4f};

// Spreads the walkers evenly from x = -158: the spacing is 316 / 300, about 1.053, so walker 299
// starts near 156.95. With bodies 0.5 wide, nobody starts overlapping a neighbour or a wall.
float StartX(int i) { return -kHalfLength + 2 + static_cast<float>(i) * (2 * kHalfLength - 4) / kWalkers; }

// ---- through the engine ----------------------------------------------------------------------------------------

class BenchWalker : public qr::Component {
 public:
  qr::Ref<qr::Transform> front;
  quill::CharacterController2D* cc = nullptr;
  qr::PhysicsWorld* world = nullptr;
  int direction = 1;
  std::vector<qr::Collider2D*> hits;
  // The turn is decided before the Move call, so a walker that meets a wall already walks back in
  // the same step. Each step asks for 4 * 0.02 = 0.08, signed by direction.
  void FixedUpdate() override {
    qr::Vector3 p = front->position();
    world->OverlapBox({p.x, p.y}, kForward, 0, qr::LayerMask{1u << kObstacles}, hits);
    for (qr::Collider2D* c : hits)
      if (c->gameObject() != gameObject()) {
        direction = -direction;
        // Turn at most once per step: a second hit would flip direction again and cancel the turn.
        break;
      }
    cc->Move(kSpeed * static_cast<float>(direction) * 0.02f, false, false);
  }
};

std::unique_ptr<qr::Engine> BuildEngineScene() {
  qr::Registry::SetDefaultRegistrar(&quill::RegisterAllTypes);
  auto engine = std::make_unique<qr::Engine>(qr::EngineConfig::Scratch(QUILLORY_BENCH_DATA_DIR));
  qr::InstallPhysicsModule(*engine);
  // Walkers that have turned meet others coming the other way and must pass through them. The
  // Box2D scene gets the same effect from its filter mask.
  engine->project().SetLayersCollide(kIdeas, kIdeas, false);
  auto* world = engine->GetSystem<qr::PhysicsWorld>();
  // Takes full sizes, while DirectScene::Static takes half extents: the floor is 324 by 1 here and
  // 162 by 0.5 there. Change both together or the scenes stop matching.
  auto wall = [&](const char* name, qr::Vector3 pos, qr::Vector2 size, int layer) {
    qr::GameObject* go = engine->CreateObject(name);
    go->SetLayer(layer);
    go->transform()->SetPosition(pos);
    go->AddComponent<qr::BoxCollider2D>()->SetSize(size);
  };
  wall("Floor", {0, -0.5f}, {2 * kHalfLength + 4, 1}, kGround);
  wall("WallL", {-kHalfLength - 0.5f, 1.5f}, {1, 3}, kObstacles);
  wall("WallR", {kHalfLength + 0.5f, 1.5f}, {1, 3}, kObstacles);
  for (int i = 0; i < kWalkers; ++i) {
    qr::GameObject* go = engine->CreateObject("Walker");
    go->SetLayer(kIdeas);
    // Half the body height is 0.3, so the box starts 0.01 above the floor, whose top is at y = 0.
    go->transform()->SetPosition({StartX(i), 0.31f});
    qr::GameObject* feet = engine->CreateObject("Feet", go->transform());
    feet->transform()->SetLocalPosition({0, -0.3f});
    qr::GameObject* front = engine->CreateObject("Front", go->transform());
    // The forward box is 0.1 wide, so it covers 0.30 to 0.40 from the centre, clear of the body's
    // own edge at 0.25.
    front->transform()->SetLocalPosition({0.35f, 0});
    auto* rb = go->AddComponent<qr::Rigidbody2D>();
    rb->SetFreezeRotation(true);
    go->AddComponent<qr::BoxCollider2D>()->SetSize(kBody);
    auto ctrl = std::make_shared<quill::CharacterController2D>();
    ctrl->m_WhatIsGround = qr::LayerMask{1u << kGround};
    ctrl->m_GroundCheck = feet->transform();
    go->AddComponent(ctrl);
    auto walker = std::make_shared<BenchWalker>();
    walker->front = front->transform();
    // A raw pointer: the controller has to stay attached to its object for as long as the walker
    // runs.
    walker->cc = ctrl.get();
    walker->world = world;
    go->AddComponent(walker);
  }
  for (int i = 0; i < 60; ++i) engine->StepFixed();  // land everyone
  return engine;
}

// The scene is built and settled before the loop, so only StepFixed is timed.
void BM_EngineWalkers(benchmark::State& state) {
  auto engine = BuildEngineScene();
  for (auto _ : state) engine->StepFixed();
}

// ---- straight on Box2D -----------------------------------------------------------------------------------------

struct DirectWalker {
  b2Body* body;
  int direction = 1;
  bool grounded = false;
  bool facingRight = true;
  // Kept per walker from one step to the next, as SmoothDamp is handed it again each time.
  qr::Vector3 smoothing;
  qr::Vector2 position;  // what a game would read back to draw
};

// AABB candidates of a layer, each confirmed by an exact core distance test, as our layer does.
struct ExactQuery final : b2QueryCallback {
  // Points at the box local to Overlap, and out at the scene's hits, so a query object must not
  // outlive that call.
  const b2Shape* shape;
  b2Transform xf;
  uint16 category;
  std::vector<b2Fixture*>* out;
  // Box2D calls this for each fixture whose broad-phase box meets the query's. Returning true
  // carries on the search; false would end it at the first candidate.
  bool ReportFixture(b2Fixture* f) override {
    if (!(f->GetFilterData().categoryBits & category)) return true;
    b2DistanceInput in;
    in.proxyA.Set(shape, 0);
    in.proxyB.Set(f->GetShape(), 0);
    in.transformA = xf;
    in.transformB = f->GetBody()->GetTransform();
    // Leaves out the thin skin Box2D puts around polygons, which would otherwise count shapes a
    // little apart as touching.
    in.useRadii = false;
    b2SimplexCache cache;
    // b2Distance reads the cache as a starting guess, so an uninitialised count would feed it
    // garbage.
    cache.count = 0;
    b2DistanceOutput o;
    b2Distance(&o, &cache, &in);
    if (o.distance <= 1e-5f) out->push_back(f);
    return true;
  }
};

struct DirectScene {
  std::unique_ptr<b2World> world = std::make_unique<b2World>(b2Vec2(0, -9.81f));
  std::vector<DirectWalker> walkers;
  std::vector<b2Fixture*> hits;

  // Maps layers 8, 9 and 10 to bits 1, 2 and 4. Only layers 8 to 23 fit the 16-bit category.
  static uint16 Bit(int layer) { return static_cast<uint16>(1u << (layer - 8)); }

  void Static(b2Vec2 pos, b2Vec2 half, int layer) {
    b2BodyDef bd;
    bd.position = pos;
    b2Body* b = world->CreateBody(&bd);
    b2PolygonShape s;
    s.SetAsBox(half.x, half.y);
    b2FixtureDef fd;
    fd.shape = &s;
    fd.filter.categoryBits = Bit(layer);
    b->CreateFixture(&fd);
  }

  DirectScene() {
    Static({0, -0.5f}, {kHalfLength + 2, 0.5f}, kGround);
    Static({-kHalfLength - 0.5f, 1.5f}, {0.5f, 1.5f}, kObstacles);
    Static({kHalfLength + 0.5f, 1.5f}, {0.5f, 1.5f}, kObstacles);
    for (int i = 0; i < kWalkers; ++i) {
      b2BodyDef bd;
      bd.type = b2_dynamicBody;
      bd.fixedRotation = true;
      bd.position.Set(StartX(i), 0.31f);
      b2Body* b = world->CreateBody(&bd);
      b2PolygonShape s;
      s.SetAsBox(kBody.x / 2, kBody.y / 2);
      b2FixtureDef fd;
      fd.shape = &s;
      fd.density = 1;
      fd.friction = 0.4f;
      fd.filter.categoryBits = Bit(kIdeas);
      fd.filter.maskBits = static_cast<uint16>(~Bit(kIdeas));
      b->CreateFixture(&fd);
      // Density 1 gives a mass of 0.5 * 0.6 = 0.3, replaced here by 1. The inertia is scaled first
      // because it needs the old mass, and all this follows CreateFixture, which recomputes the
      // mass data.
      b2MassData md;
      b->GetMassData(&md);
      md.I *= 1 / md.mass;
      md.mass = 1;
      b->SetMassData(&md);
      DirectWalker w;
      w.body = b;
      walkers.push_back(w);
    }
    for (int i = 0; i < 60; ++i) Step();
  }

  // Takes a full size and leaves its result in hits, which the next call overwrites; Step
  // therefore reads the ground hits before it asks for obstacles.
  void Overlap(b2Vec2 center, b2Vec2 size, int layer) {
    hits.clear();
    b2PolygonShape box;
    box.SetAsBox(size.x / 2, size.y / 2);
    ExactQuery q;
    q.shape = &box;
    q.xf = b2Transform(center, b2Rot(0));
    q.category = Bit(layer);
    q.out = &hits;
    b2AABB aabb;
    box.ComputeAABB(&aabb, q.xf, 0);
    world->QueryAABB(&q, aabb);
  }

  void Step() {
    for (DirectWalker& w : walkers) {
      // Ground probe under the feet, as wide as half the body's tight box.
      const b2Fixture* own = w.body->GetFixtureList();
      auto* poly = static_cast<const b2PolygonShape*>(own->GetShape());
      float lo = 1e9f, hi = -1e9f;
      for (int i = 0; i < poly->m_count; ++i) {
        float x = b2Mul(w.body->GetTransform(), poly->m_vertices[i]).x;
        lo = std::min(lo, x);
        hi = std::max(hi, x);
      }
      b2Vec2 p = w.body->GetPosition();
      // The probe is 0.25 wide and reaches 0.05 above and below the feet. At the starting height
      // of 0.31 it spans y from -0.04 to 0.06, so it already finds the floor.
      Overlap({p.x, p.y - 0.3f}, {(hi - lo) / 2, 0.1f}, kGround);
      w.grounded = false;
      for (b2Fixture* f : hits)
        if (f != own) w.grounded = true;
      // Forward box, then the turn.
      float side = w.facingRight ? 0.35f : -0.35f;
      Overlap({p.x + side, p.y}, {kForward.x, kForward.y}, kObstacles);
      for (b2Fixture* f : hits)
        if (f != own) {
          w.direction = -w.direction;
          break;
        }
      // An airborne walker keeps its velocity and facing; only a grounded one is steered.
      if (w.grounded) {
        float move = kSpeed * static_cast<float>(w.direction) * 0.02f;
        b2Vec2 v = w.body->GetLinearVelocity();
        // The target speed is 0.08 * 10 = 0.8 units per second. The target y equals the current y,
        // so the smoothing leaves vertical motion to gravity and contacts.
        qr::Vector3 r = quill::CharacterController2D::SmoothDamp({v.x, v.y, 0}, {move * 10, v.y, 0}, w.smoothing, 0.05f, 0.02f);
        w.body->SetLinearVelocity({r.x, r.y});
        // Turning the facing along with the direction moves the next forward box to the other
        // side. Left facing the wall, it would hit again and reverse the walker back.
        if ((move > 0) != w.facingRight && move != 0) w.facingRight = !w.facingRight;
      }
    }
    world->Step(0.02f, 8, 3);
    // Read after the world step, so position holds this step's result.
    for (DirectWalker& w : walkers) w.position = {w.body->GetPosition().x, w.body->GetPosition().y};
  }
};

void BM_DirectBox2D(benchmark::State& state) {
  DirectScene scene;
  for (auto _ : state) scene.Step();
}

// Both scenes stepped in turn inside one loop, so that whatever else the machine is doing weighs on both alike.
// Reports each one's microseconds per step and their ratio.
void BM_SideBySide(benchmark::State& state) {
  auto engine = BuildEngineScene();
  DirectScene direct;
  using Clock = std::chrono::steady_clock;
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    engine->StepFixed();
    auto t1 = Clock::now();
    direct.Step();
    auto t2 = Clock::now();
    // Both intervals share t1, so nothing between the two steps goes uncounted. The sums are
    // divided by the iteration count after the loop.
    ours += std::chrono::duration<double, std::micro>(t1 - t0).count();
    theirs += std::chrono::duration<double, std::micro>(t2 - t1).count();
  }
  double n = static_cast<double>(state.iterations());
  state.counters["engine_us_per_step"] = ours / n;
  state.counters["box2d_us_per_step"] = theirs / n;
  state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
}

BENCHMARK(BM_EngineWalkers)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_DirectBox2D)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
// Each iteration steps both scenes, so the doubled minimum time covers two steps per iteration.
BENCHMARK(BM_SideBySide)->Unit(benchmark::kMicrosecond)->MinTime(4.0);

}  // namespace

BENCHMARK_MAIN();
