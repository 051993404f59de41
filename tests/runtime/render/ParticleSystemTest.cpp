// Particle systems: the same seed and game time give the same particles (whatever the frame rate), other seeds
// other ones; lifetimes, plays and stop actions end; nothing touches the engine's shared random source; bounds hold
// every particle; particles draw in their sorting layer; the shipped effects play out and clean up after themselves.
#include <gtest/gtest.h>

#include <cmath>

#include "runtime/Log.h"
#include "runtime/RuntimeModules.h"
#include "runtime/render/EffectSpawner.h"
#include "runtime/render/ParticleSystem.h"
#include "runtime/render/RenderFixture.h"

using namespace qr;
using render_test::At;
using render_test::Near;
using render_test::Rgb;
using render_test::Stage;

namespace {

// Builds a run of its own for each call, with an empty scene loaded, so two engines made here
// differ in nothing but the seed. The seed goes into the config before the engine is constructed
// from it.
std::unique_ptr<Engine> EngineWithSeed(uint64_t seed) {
  EngineConfig config = EngineConfig::Scratch(testing_support::DataDir());
  config.seed = seed;
  auto e = std::make_unique<Engine>(config);
  InstallRuntimeSystems(*e);
  e->LoadSceneNow(testing_support::CompileScene(*e, R"({"format":1,"objects":[]})"));
  return e;
}

// A burst with every random attribute varying, drag and gravity: what the death effect does.
ParticleSystem* Burst(Engine& e, Vector3 at = {1, 2, 0}, int seed = 0) {
  GameObject* go = e.CreateObject("burst");
  go->transform()->SetPosition(at);
  auto* ps = go->AddComponent<ParticleSystem>();
  // The settings follow one by one after AddComponent, so starting is left to the Play() at the
  // end, when all of them are in place.
  ps->playOnEnable = false;
  ps->duration = 0.5f;
  // Twelve at once and five more at 0.2 s, both inside the 0.5 s duration. The rate of 20 a second
  // adds one every 0.05 s beside them.
  ps->bursts = {{0, 12}, {0.2f, 5}};
  ps->rate = 20;
  ps->emitArea = {0.4f, 0.2f};
  ps->lifetime = {0.5f, 0.9f};
  ps->speed = {1, 4};
  ps->angle = {0, 180};
  ps->startSize = {0.1f, 0.3f};
  ps->spin = {-200, 200};
  ps->gravity = {0, -9};
  ps->drag = 2;
  ps->sizeOverLife = {{0, 0.5f}, {1, 1.5f}};
  ps->colorOverLife = {{0, {1, 1, 1, 1}}, {1, {1, 1, 1, 0}}};
  ps->seed = seed;
  ps->Play();
  return ps;
}

std::vector<ParticleSystem::Particle> Particles(const ParticleSystem& ps) {
  std::vector<ParticleSystem::Particle> out;
  ps.GetParticles(out);
  return out;
}

// Compares in list order, so both systems must also list their particles alike. With the default
// tolerance of 0 the numbers must be exactly equal. Of the colour only the alpha is compared, the
// one channel that Burst changes over life.
bool Same(const std::vector<ParticleSystem::Particle>& a, const std::vector<ParticleSystem::Particle>& b,
          float tol = 0) {
  // Must come first: the loop below indexes b by the size of a.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto &p = a[i], &q = b[i];
    if (p.index != q.index || p.cycle != q.cycle) return false;
    if (std::abs(p.position.x - q.position.x) > tol || std::abs(p.position.y - q.position.y) > tol) return false;
    // Rotation runs to far larger numbers than position or size (Burst spins at up to 200 a
    // second), so its tolerance is a hundred times wider: 0.01 where the others get 0.0001.
    if (std::abs(p.size - q.size) > tol || std::abs(p.rotation - q.rotation) > tol * 100) return false;
    if (std::abs(p.color.a - q.color.a) > tol) return false;
  }
  return true;
}

TEST(Particles, TheSameSeedGivesTheSameParticlesAndAnotherSeedOthers) {
  auto a = EngineWithSeed(7), b = EngineWithSeed(7), c = EngineWithSeed(8);
  // Two plays in each run: the second differs from the first, and each matches its twin of the same seed.
  ParticleSystem* a1 = Burst(*a);
  // The order of these calls matters: without a fixed seed a pattern depends on the run's seed and
  // on which play of that run it is, so a1 pairs with b1 and a2 with b2.
  ParticleSystem* a2 = Burst(*a);
  ParticleSystem* b1 = Burst(*b);
  ParticleSystem* b2 = Burst(*b);
  ParticleSystem* c1 = Burst(*c);
  for (ParticleSystem* ps : {a1, a2, b1, b2, c1}) ps->Simulate(0.3);
  // The rate's six are born at 0, 0.05, 0.1, 0.15, 0.2 and 0.25 s. The shortest lifetime is 0.5 s,
  // so none has died by 0.3 s and the count is exact.
  ASSERT_EQ(Particles(*a1).size(), 12u + 5u + 6u) << "two bursts and 0.3 s at 20 a second";
  EXPECT_TRUE(Same(Particles(*a1), Particles(*b1))) << "same run seed, same play";
  EXPECT_TRUE(Same(Particles(*a2), Particles(*b2)));
  EXPECT_FALSE(Same(Particles(*a1), Particles(*a2))) << "every play its own pattern";
  EXPECT_FALSE(Same(Particles(*a1), Particles(*c1))) << "another run seed, another pattern";

  // A fixed seed is the same pattern in every run and every play.
  ParticleSystem* fixedA = Burst(*a, {1, 2, 0}, 42);
  // By now run a has had two plays with seed 0 and run c one, and their run seeds are 7 and 8. A
  // match therefore shows that neither the play count nor the run's seed enters a fixed pattern.
  ParticleSystem* fixedC = Burst(*c, {1, 2, 0}, 42);
  fixedA->Simulate(0.3);
  fixedC->Simulate(0.3);
  EXPECT_TRUE(Same(Particles(*fixedA), Particles(*fixedC)));
  // Play starts again from time zero; if it carried on, the system would stand at 0.6 s and not
  // match fixedC at 0.3 s.
  fixedA->Play();
  fixedA->Simulate(0.3);
  EXPECT_TRUE(Same(Particles(*fixedA), Particles(*fixedC)));
}

TEST(Particles, WhereAParticleIsDependsOnGameTimeNotOnTheFrames) {
  auto e = EngineWithSeed(3);
  ParticleSystem* coarse = Burst(*e, {0, 0, 0}, 5);
  ParticleSystem* fine = Burst(*e, {0, 0, 0}, 5);
  ParticleSystem* window = Burst(*e, {0, 0, 0}, 5);
  // All three reach 0.6 s: in one step, in 30 of 0.02 and in 36 of 1/60. That is past the 0.5 s
  // duration, so the small steps cross births, the second burst and the end of emission, which the
  // single step jumps over.
  coarse->Simulate(0.6);
  for (int i = 0; i < 30; ++i) fine->Simulate(0.02);
  for (int i = 0; i < 36; ++i) window->Simulate(1.0 / 60);
  // The summed steps round differently from the single one, hence a tolerance here where the seed
  // test demands equality.
  EXPECT_TRUE(Same(Particles(*coarse), Particles(*fine), 1e-4f));
  EXPECT_TRUE(Same(Particles(*coarse), Particles(*window), 1e-4f));
  // Two empty lists would count as the same, so the comparisons above mean something only if
  // particles are alive.
  EXPECT_FALSE(Particles(*coarse).empty());
}

TEST(Particles, FlightFollowsSpeedDragAndGravity) {
  auto e = EngineWithSeed(1);
  GameObject* go = e->CreateObject("one");
  go->transform()->SetPosition({2, 1, 0});
  auto* ps = go->AddComponent<ParticleSystem>();
  ps->playOnEnable = false;
  ps->bursts = {{0, 1}};
  // A range with equal ends leaves nothing to chance: one particle goes straight up at 3 units a
  // second and outlives every check.
  ps->lifetime = {5, 5};
  ps->speed = {3, 3};
  ps->angle = {90, 90};
  ps->gravity = {0, -10};
  struct Case {
    float drag;
    double t;
    Vector2 expected;
  };
  // With drag the speed decays as exp(-k t), and f is that decay summed over time: (1 - exp(-1)) /
  // 2, about 0.316. The second case then expects y = 1 + 0.948 - 0.920, about 1.028, against 1 +
  // 1.5 - 1.25 = 1.25 without drag. Its drag and time must stay equal to k and t here.
  const double k = 2, t = 0.5, f = (1 - std::exp(-k * t)) / k;
  const Case cases[] = {
      {0, 0.5, {2, 1 + 3 * 0.5f - 5 * 0.25f}},                                     // x = v t + g t^2 / 2
      {2, 0.5, {2, static_cast<float>(1 + 3 * f - 10 * (t - f) / k)}},             // with drag
  };
  for (const Case& c : cases) {
    ps->drag = c.drag;
    ps->Play();
    ps->Simulate(c.t);
    auto p = Particles(*ps);
    ASSERT_EQ(p.size(), 1u);
    EXPECT_NEAR(p[0].position.x, c.expected.x, 1e-4f) << c.drag;
    EXPECT_NEAR(p[0].position.y, c.expected.y, 1e-4f) << c.drag;
  }
  // The object's turn turns the directions; gravity stays world-down.
  ps->drag = 0;
  // Turning by -90 degrees sends the upward throw along +x, so half a second gives x = 2 + 1.5.
  // Gravity still takes 1.25 off y, which would not happen if it turned with the object.
  go->transform()->SetRotation(Quaternion::FromZDegrees(-90));
  ps->Play();
  ps->Simulate(0.5);
  auto p = Particles(*ps);
  ASSERT_EQ(p.size(), 1u);
  EXPECT_NEAR(p[0].position.x, 2 + 1.5f, 1e-4f);
  EXPECT_NEAR(p[0].position.y, 1 - 1.25f, 1e-4f);
}

TEST(Particles, LifetimesEndAndSoDoesThePlay) {
  auto e = EngineWithSeed(1);
  GameObject* go = e->CreateObject("fx");
  auto* ps = go->AddComponent<ParticleSystem>();
  ps->playOnEnable = false;
  ps->duration = 1;
  ps->bursts = {{0, 10}};
  ps->rate = 10;  // at 0, 0.1, ... 0.9
  ps->lifetime = {0.5f, 0.5f};
  ps->Play();
  struct Case {
    double at;
    int alive;
    bool playing;
  };
  // At 0.25: the burst and the rate's first three. At 0.55 the burst is gone and those born 0.1 .. 0.5 live. At
  // 1.15 those born 0.7, 0.8, 0.9; the last of them dies at 1.4, which ends the play.
  const Case cases[] = {{0.25, 13, true}, {0.55, 5, true}, {1.15, 3, true}, {1.39, 1, true}, {1.41, 0, false}};
  double now = 0;
  for (const Case& c : cases) {
    // Simulate takes a step, not a moment, so each case advances by the difference from the last:
    // 0.25, 0.3, 0.6, 0.24 and 0.02 s.
    ps->Simulate(c.at - now);
    now = c.at;
    EXPECT_EQ(ps->particleCount(), c.alive) << c.at;
    EXPECT_EQ(ps->isPlaying(), c.playing) << c.at;
    // Emission stops at the 1 s duration, while the play goes on until the last particle dies: at
    // 1.15 s it is still playing but no longer emitting.
    EXPECT_EQ(ps->isEmitting(), c.at < 1) << c.at;
  }
}

TEST(Particles, ALoopingSystemRunsUntilStoppedThenItsParticlesLiveOut) {
  auto e = EngineWithSeed(1);
  auto* ps = e->CreateObject("loop")->AddComponent<ParticleSystem>();
  ps->playOnEnable = false;
  ps->loop = true;
  ps->duration = 0.5f;
  ps->rate = 10;
  ps->lifetime = {0.3f, 0.3f};
  ps->Play();
  // Twenty cycles of 0.5 s end at 10.0, where the next begins. The extra 0.05 s keeps the check
  // clear of the exact moments of birth and death.
  ps->Simulate(10.05);
  EXPECT_TRUE(ps->isPlaying());
  EXPECT_EQ(ps->particleCount(), 3) << "born at 9.8, 9.9 and 10.0 (a new cycle), each living 0.3 s";
  ps->Stop();
  EXPECT_FALSE(ps->isEmitting());
  // Now at 10.15 s: a system still emitting would have added one at 10.1 and shown three. The last
  // particle, born at 10.0, dies at 10.3, before the next check at 10.35.
  ps->Simulate(0.1);
  EXPECT_EQ(ps->particleCount(), 2) << "none born since; the one from 9.8 is gone";
  ps->Simulate(0.2);
  EXPECT_FALSE(ps->isPlaying());
  EXPECT_EQ(ps->particleCount(), 0);
}

// Runs the effect's "finished" call.
class FinishCounter : public Component {
 public:
  int count = 0;
  void Count() { ++count; }
};
// Registering the operation by name is what lets the scene's "onFinished" entry call Count.
void RegisterFinishCounter(Registry& r) { r.Component<FinishCounter>("FinishCounter").Operation("Count", &FinishCounter::Count); }

TEST(Particles, AnEffectObjectGoesWhenItsLastSystemHasPlayedOut) {
  testing_support::UseTestTypes(&RegisterFinishCounter);
  auto e = testing_support::MakeEngine();
  auto def = testing_support::CompileScene(*e, R"({"format":1,"objects":[
    {"id":"fx","name":"fx","components":[
       {"type":"FinishCounter"},
       {"type":"ParticleSystem","duration":0.1,"bursts":[{"count":1}],"lifetime":[0.2,0.2],"stopAction":"Destroy",
        "onFinished":[{"target":{"object":"fx","component":"FinishCounter"},"operation":"Count"}]}],
     "children":[{"name":"longer","components":[
       {"type":"ParticleSystem","duration":0.1,"bursts":[{"count":1}],"lifetime":[0.6,0.6]}]}]},
    {"id":"off","name":"off","components":[
       {"type":"ParticleSystem","duration":0.1,"bursts":[{"count":1}],"lifetime":[0.2,0.2],"stopAction":"Disable"}]}]})");
  ASSERT_TRUE(def);
  ASSERT_TRUE(e->LoadSceneNow(def));
  // These are Refs because the test goes on asking about fx after it is destroyed, when a plain
  // pointer would dangle. The counter below is a plain pointer and may be read only while fx
  // lives.
  Ref<GameObject> fx(e->Find("fx"));
  Ref<GameObject> off(e->Find("off"));
  auto* counter = fx->GetComponent<FinishCounter>();
  // A frame is 0.02 s of game time. Both 0.2 s particles are dead by now, but the child's lives to
  // 0.6 s, so fx must have reported its finish without being destroyed yet.
  for (int i = 0; i < 15; ++i) e->Frame();  // 0.3 s
  ASSERT_TRUE(fx);
  EXPECT_EQ(counter->count, 1) << "its own play is over";
  EXPECT_FALSE(off->activeSelf()) << "switched off when done";
  for (int i = 0; i < 10; ++i) e->Frame();  // 0.5 s
  EXPECT_TRUE(fx) << "waits for the child's longer particle";
  EXPECT_EQ(counter->count, 1) << "called once, not again while it waits";
  for (int i = 0; i < 10; ++i) e->Frame();  // 0.7 s
  EXPECT_FALSE(fx) << "then goes, children and all";
}

TEST(Particles, NothingDrawsOnTheSharedRandomSourceOrTheWallClock) {
  auto plain = EngineWithSeed(11), busy = EngineWithSeed(11);
  for (int i = 0; i < 5; ++i) {
    ParticleSystem* ps = Burst(*busy);
    ps->Simulate(0.2);
    (void)Particles(*ps);
    (void)ps->bounds();
  }
  for (int i = 0; i < 30; ++i) busy->Frame();
  for (int i = 0; i < 30; ++i) plain->Frame();
  // Both runs share a seed and have had the same number of frames, so their next numbers agree
  // only if the five bursts took none. A single extra draw would shift the whole sequence.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(busy->random().Next(), plain->random().Next());
}

TEST(Particles, GameTimeDrivesThemAndATimeScaleOfZeroHoldsThem) {
  auto e = EngineWithSeed(2);
  ParticleSystem* ps = Burst(*e);
  e->Frame();
  EXPECT_NEAR(ps->time(), 0.02, 1e-9);
  e->time().SetTimeScale(0);
  for (int i = 0; i < 10; ++i) e->Frame();
  EXPECT_NEAR(ps->time(), 0.02, 1e-9);
  e->time().SetTimeScale(2);
  // One frame at double speed adds 0.04 s to the held 0.02, giving 0.06.
  e->Frame();
  EXPECT_NEAR(ps->time(), 0.06, 1e-6);
}

TEST(Particles, BoundsHoldEveryParticleAtEveryMoment) {
  auto e = EngineWithSeed(9);
  ParticleSystem* ps = Burst(*e, {-3, 1, 0});
  // An uneven scale together with a turn makes the box depend on the whole transform, not just on
  // the position.
  ps->transform()->SetLocalScale({1.5f, 0.5f, 1});
  ps->transform()->SetRotation(Quaternion::FromZDegrees(30));
  for (int step = 0; step < 70; ++step) {
    ps->Simulate(0.02);
    Bounds b = ps->bounds();
    for (const auto& p : Particles(*ps)) {
      // A square turned by 45 degrees reaches 0.707 of its size from its centre, so 0.75 covers a
      // particle at any rotation.
      const float r = p.size * 0.75f;
      EXPECT_GE(p.position.x - r, b.Min().x - 1e-4f) << step;
      EXPECT_LE(p.position.x + r, b.Max().x + 1e-4f) << step;
      EXPECT_GE(p.position.y - r, b.Min().y - 1e-4f) << step;
      EXPECT_LE(p.position.y + r, b.Max().y + 1e-4f) << step;
    }
  }
  // The 70 steps make 1.4 s. The last birth is at 0.45 s and the longest life 0.9 s, so everything
  // is over by 1.35 s.
  EXPECT_FALSE(ps->isPlaying());
  EXPECT_EQ(ps->bounds().extents, Vector2{}) << "a play that is over takes no room";
}

TEST(Particles, DrawnAtTheirPlaceInTheSortingLayers) {
  struct Case {
    const char* what;
    const char* particleLayer;
    int particleOrder;
    bool particlesOnTop;
  };
  const Case cases[] = {
      {"a later layer beats a higher order", "GameInfoLayer", -5, true},
      {"a lower order in the same layer is below", "Default", -1, false},
      {"a higher order in the same layer is above", "Default", 1, true},
  };
  for (const Case& c : cases) {
    Stage s;
    s.AddSprite("green", {0, 0}, {0, 1, 0, 1}, 0);
    auto* ps = s.engine->CreateObject("dot")->AddComponent<ParticleSystem>();
    ps->playOnEnable = false;
    ps->bursts = {{0, 1}};
    // Without speed the particle stays at the centre of the picture, where the first probe looks.
    // At 36 pixels wide it reaches 18 to each side, so the second probe, 25 to the right, must see
    // the green sprite.
    ps->speed = {0, 0};
    ps->startSize = {0.5f, 0.5f};  // 36 pixels
    ps->shape = ParticleShape::Square;
    ps->color = {1, 0, 0, 1};
    ps->SetSortingLayerName(c.particleLayer);
    ps->sortingOrder = c.particleOrder;
    ps->Play();
    auto px = s.Shoot();
    EXPECT_TRUE(Near(At(px, 1280, 640, 360), c.particlesOnTop ? Rgb{255, 0, 0} : Rgb{0, 255, 0})) << c.what;
    EXPECT_TRUE(Near(At(px, 1280, 640 + 25, 360), {0, 255, 0})) << c.what << ": only the particle's square";
  }
}

TEST(Particles, ShapesAndSpritesDrawWhereTheParticlesAre) {
  const ParticleShape shapes[] = {ParticleShape::Circle, ParticleShape::Glow, ParticleShape::Square,
                                  ParticleShape::Sparkle, ParticleShape::Spark};
  for (ParticleShape shape : shapes) {
    Stage s;
    auto* ps = s.engine->CreateObject("dot")->AddComponent<ParticleSystem>();
    ps->transform()->SetPosition({2, -1, 0});
    ps->playOnEnable = false;
    ps->bursts = {{0, 1}};
    ps->speed = {0, 0};
    ps->startSize = {1, 1};
    ps->shape = shape;
    ps->color = {1, 0, 0, 1};
    ps->Play();
    auto px = s.Shoot();
    // At 72 pixels a unit, with screen y running down, the position (2, -1) is 144 right of and 72
    // below the centre. A particle of size 1 reaches 36 pixels from there, so the probe at 60
    // finds only background.
    Rgb centre = At(px, 1280, 640 + 144, 360 + 72);
    EXPECT_GT(centre.r, 200) << static_cast<int>(shape);
    EXPECT_TRUE(Near(At(px, 1280, 640 + 144 + 60, 360 + 72), {0, 0, 255})) << "nothing past its size";
  }
  Stage s;
  auto* ps = s.engine->CreateObject("pictures")->AddComponent<ParticleSystem>();
  ps->playOnEnable = false;
  ps->bursts = {{0, 1}};
  ps->speed = {0, 0};
  ps->startSize = {1, 1};
  ps->sprite = render_test::Square();
  ps->color = {0, 1, 0, 1};
  ps->Play();
  auto px = s.Shoot();
  // This point lies about 42 pixels from the centre, beyond a circle of radius 36 but inside the
  // square, so it is green only if the sprite's own shape is drawn.
  EXPECT_TRUE(Near(At(px, 1280, 640 + 30, 360 - 30), {0, 255, 0})) << "the sprite's square, tinted";
}

TEST(Particles, EffectSpawnerMakesItsEffectWhereTheObjectIsAndSaysWhatIsMissing) {
  auto e = testing_support::MakeEngine();
  auto def = testing_support::CompileScene(*e, R"({"format":1,"objects":[
    {"id":"parent","name":"parent","position":[3,1],"components":[
      {"type":"EffectSpawner","offset":[0,0.5],"effects":[{"name":"death","effect":{"template":"effects/DeathBurst"}}]}]}]})");
  ASSERT_TRUE(def);
  ASSERT_TRUE(e->LoadSceneNow(def));
  auto* spawner = e->Find("parent")->GetComponent<EffectSpawner>();
  spawner->Spawn("death");
  GameObject* burst = e->Find("DeathBurst");
  ASSERT_TRUE(burst);
  EXPECT_EQ(burst->transform()->parent(), nullptr) << "stays behind when its maker moves on or goes";
  EXPECT_EQ(burst->transform()->position(), (Vector3{3, 1.5f, 0}));
  // Capturing starts after the successful Spawn, so the log holds only what the two unknown names
  // produce.
  LogCapture log;
  spawner->Spawn("confetti");
  spawner->Spawn("confetti");
  ASSERT_EQ(log.Lines().size(), 1u) << "told once";
  EXPECT_EQ(log.Lines()[0].text, "EffectSpawner on 'parent': no effect named \"confetti\" (it has \"death\")");
}

// A revealed element's effect waits switched off under it, plays when switched on and then removes itself.
TEST(Particles, ARevealEffectPlaysWhenSwitchedOnAndThenGoes) {
  auto e = testing_support::MakeEngine();
  auto def = testing_support::CompileScene(*e, R"({"format":1,"objects":[
    {"id":"platform","name":"platform","position":[2,1],"children":[
      {"id":"fx","instance":"effects/Reveal","active":false,"set":{"ParticleSystem":{"emitArea":[4,0.5]}}}]}]})");
  ASSERT_TRUE(def);
  ASSERT_TRUE(e->LoadSceneNow(def));
  GameObject* platform = e->Find("platform");
  ASSERT_EQ(platform->transform()->childCount(), 1);
  Ref<GameObject> fx(platform->transform()->GetChild(0)->gameObject());
  auto* ps = fx->GetComponent<ParticleSystem>();
  for (int i = 0; i < 100; ++i) e->Frame();
  EXPECT_FALSE(ps->isPlaying()) << "nothing while it waits";
  fx->SetActive(true);
  e->Frame();
  EXPECT_TRUE(ps->isPlaying());
  EXPECT_GT(ps->particleCount(), 0);
  float widest = 0;
  // The platform stands at x = 2, so this measures the distance from its centre. An emit area 4
  // wide reaches 2 to each side, and the limit of 2.5 leaves room for the movement of the first
  // frame.
  for (const auto& p : Particles(*ps)) widest = std::max(widest, std::abs(p.position.x - 2));
  EXPECT_GT(widest, 1) << "spread over the element's width";
  EXPECT_LE(widest, 2.5f);
  for (int i = 0; i < 100 && fx; ++i) e->Frame();
  EXPECT_FALSE(fx) << "gone when played out";
  EXPECT_TRUE(e->Find("platform"));
}

TEST(Particles, EveryShippedEffectPlaysOutAndRemovesItself) {
  auto e = testing_support::MakeEngine();
  e->LoadSceneNow(testing_support::CompileScene(*e, R"({"format":1,"objects":[]})"));
  // Counted after the empty scene is loaded, so that whatever the engine itself holds is part of
  // the level to return to.
  const size_t before = e->ObjectCount();
  int effects = 0;
  for (const std::string& rel : e->assets().FilesOf("templates/effects", ".json")) {
    // Turns a file path into a template name: "templates/effects/DeathBurst.json" loses its folder
    // prefix and the five characters of ".json" and becomes "effects/DeathBurst".
    std::string name = rel.substr(std::string("templates/").size());
    name = name.substr(0, name.size() - 5);
    GameObject* go = e->Instantiate(TemplateRef(&e->assets(), name), Vector3{}, Quaternion::Identity());
    ASSERT_TRUE(go) << name;
    ++effects;
  }
  // Without this an empty folder would pass, as nothing would be made and nothing left over.
  EXPECT_GE(effects, 4);
  int frames = 0;
  // All the effects play side by side, so the frame count is that of the slowest. The cap of 500
  // makes an effect that never ends fail the test and not hang it.
  while (e->ObjectCount() > before && frames < 500) {
    e->Frame();
    ++frames;
  }
  EXPECT_EQ(e->ObjectCount(), before) << "every effect cleans itself up";
  EXPECT_LT(frames, 100) << "within two seconds";
}

}  // namespace
