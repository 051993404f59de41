#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <string>
#include <utility>
#include <vector>

#include "runtime/Engine.h"
#include "runtime/Picking.h"
#include "runtime/physics/Collider2D.h"

class b2World;
class b2Shape;
struct b2Transform;

namespace qr {

class Rigidbody2D;

// The Box2D world of the running game: one per engine, holding the bodies of the loaded scene (and of the objects
// that survive scene loads). Installed by InstallPhysicsModule; found with engine.GetSystem<PhysicsWorld>(), and as
// the scene-object picker with engine.GetSystem<IPointPicker>().
//
// Each fixed step, after the components' FixedUpdate: moved transforms and changed layers are applied, the world
// steps once with the project's gravity and iterations, dynamic bodies write their pose back to their transforms,
// then the trigger calls of the step are delivered (see docs/physics.md).
class PhysicsWorld final : public EngineSystem, public IPointPicker, private TransformWatch {
 public:
  explicit PhysicsWorld(Engine& engine);
  ~PhysicsWorld() override;

  Engine& engine() const { return engine_; }

  void FixedStep() override;
  void SceneLoaded(Scene& scene) override;
  void AddToReport(nlohmann::json& report) override;

  // Scene objects with a collider under the point, nearest to the viewer first (lower world z first; at equal z the
  // most recently created collider first), each object once. Triggers count.
  std::vector<GameObject*> PickAt(Vector2 worldPoint) override;

  // Queries (see Physics2D). The out-parameter forms reuse the caller's vector.
  void OverlapBox(Vector2 center, Vector2 size, float angleDegrees, LayerMask mask, std::vector<Collider2D*>& out);
  void OverlapCircle(Vector2 center, float radius, LayerMask mask, std::vector<Collider2D*>& out);
  void OverlapPoint(Vector2 point, LayerMask mask, std::vector<Collider2D*>& out);

  // Whether two colliders may touch: an explicit rule for the pair (SetIgnoreCollision) if there is one, else the
  // rule of their collision group. The layer matrix comes on top of both. Constant time.
  void SetIgnoreCollision(Collider2D* a, Collider2D* b, bool ignore);
  bool IsIgnoringCollision(const Collider2D* a, const Collider2D* b) const;
  // Collision groups: an ordered set of colliders that belongs to an object (the group lives as long as it does).
  // The colliders given join together, after every earlier member; with `ignoreEarlier` they touch none of the
  // members that joined before them, without it they touch all of them (though later members that join with the
  // flag will ignore them). A collider is in at most one group; joining another moves it. Contacts it is already
  // in are looked at again at the next step.
  void JoinCollisionGroup(const std::vector<Collider2D*>& members, const Object& owner, bool ignoreEarlier);
  // Drops the pair rules of a destroyed collider; costs only its own pairs.
  void ForgetPairRules(Collider2D* c);
  size_t pairRuleCount() const { return pairRules_.size(); }
  // Re-runs the contact filter for every collider (after a change to the project's collision matrix).
  void RefilterAll();
  // Brings Box2D's bodies to the transforms moved since the last sync. Every query asks first, so the check that
  // nothing moved stays inline.
  void SyncTransforms() {
    if (Transform::changeSerial != syncedSerial_ || !dirty_.empty()) SyncMoved();
  }

  // Trigger enter/exit notifications seen so far, for the run report (stays are only counted).
  struct TriggerRecord {
    long long step;
    const char* event;
    std::string trigger, other;
  };
  const std::vector<TriggerRecord>& triggerLog() const { return triggerLog_; }
  long long triggerStayCount() const { return stayCount_; }
  size_t maxTriggerLog = 500;
  // Whether the run report lists the trigger events; a scene asks for it with a TriggerEventReport component.
  bool reportTriggers = false;

  // For benchmarks: the queries' count and time, kept while set, and the same queries answered through Box2D's
  // own tree (QueryAABB and the exact test) instead of the index. The answers are the same either way.
  struct QueryCost {
    long long queries = 0;
    double seconds = 0;
  };
  QueryCost* queryCost = nullptr;
  bool queryThroughTree = false;

  int bodyCount() const;
  int colliderCount() const { return static_cast<int>(colliders_.size() - freeColliders_); }
  b2World* box2d() const { return world_.get(); }

  // ---- used by Rigidbody2D and the colliders ----
  // A body was switched on or off, or changed type: the queries look at the world anew.
  void BodyChanged() { indexStale_ = true; }
  void AddCollider(Collider2D* c);
  void RemoveCollider(Collider2D* c);
  void MarkDirty(Collider2D* c);
  void EnsureBody(Rigidbody2D* rb);
  void DestroyBody(Rigidbody2D* rb);
  ColliderDistance2D Distance(const Collider2D& a, const Collider2D& b);
  bool ContainsPoint(const Collider2D& c, Vector2 p);
  Bounds BoundsOf(const Collider2D& c);

  // A shape in world space as the queries see it: its core box (a circle's box includes its radius), and whether
  // the shape is exactly that box (an unturned rectangle) or a circle, so that most queries are decided from the
  // boxes alone and only close calls go to GJK.
  struct QueryShape {
    enum Kind : uint8_t { Other, Rect, Disc } kind = Other;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    float cx = 0, cy = 0, r = 0;  // a circle's centre and radius

    static QueryShape DiscAt(float cx, float cy, float r) { return {Disc, cx - r, cy - r, cx + r, cy + r, cx, cy, r}; }
  };

  // Box2D's contact callbacks; they only record, never change the world.
  void OnBeginContact(b2Fixture* a, b2Fixture* b);
  void OnEndContact(b2Fixture* a, b2Fixture* b);
  bool OnShouldCollide(b2Fixture* a, b2Fixture* b);

 private:
  struct Listener;
  struct Filter;
  using PairKey = std::pair<uint64_t, uint64_t>;  // collider ids, lower first
  struct PairHash {
    size_t operator()(const PairKey& k) const {
      uint64_t h = k.first * 0x9E3779B97F4A7C15ull ^ (k.second + 0x632BE59BD9B4E019ull + (k.first << 6));
      h ^= h >> 29;
      h *= 0xBF58476D1CE4E5B9ull;
      return static_cast<size_t>(h ^ (h >> 32));
    }
  };
  struct Group {
    std::weak_ptr<const Object> owner;
    uint32_t joined = 0;
  };
  bool GroupIgnores(const Collider2D* a, const Collider2D* b) const;
  bool PairIgnored(const Collider2D* a, const Collider2D* b) const;
  struct Pair {
    std::shared_ptr<Collider2D> a, b;  // a has the lower id; kept alive so exits can name a destroyed collider
    int contacts = 0;
    bool delivered = false;  // its enter was delivered (so it gets stays and, when it ends, an exit)
  };
  struct Exit {
    std::shared_ptr<Collider2D> a, b;
    Ref<GameObject> bodyA, bodyB;  // the objects of their bodies when they parted
  };

  void Attach(Collider2D* c);
  void Detach(Collider2D* c);
  void BuildFixtures(Collider2D* c);
  void RefreshShape(Collider2D* c);
  void ApplyDirty();
  void CheckLayers();
  void WriteBack();
  void DeliverTriggers();
  void SyncMoved();
  // The transforms of the bodies and colliders, watched so that a sync visits only those that moved.
  void TransformMoved(Transform& t) override { moved_.push_back(&t); }
  void TransformGone(Transform& t) override;
  void Watch(Transform* t, Rigidbody2D* rb, Collider2D* c);
  void Unwatch(Transform* t, Rigidbody2D* rb, Collider2D* c);
  // A collider moved by a sync while the index holds it: its shapes are placed and filed again at once.
  void Refile(Collider2D* c);
  // A collider's shapes come into the index or leave it one collider at a time, without building it anew.
  void AddSources(Collider2D* c);
  void PushSources(Collider2D* c);  // appends its shapes' sources, filed nowhere yet
  void DropSources(Collider2D* c);
  void Deliver(int kind, Collider2D& self, Collider2D& other, GameObject* bodyObject);
  void Record(const char* event, Collider2D& a, Collider2D& b);
  static PairKey KeyOf(const Collider2D* a, const Collider2D* b);

  // What the queries search instead of Box2D's own tree, which a crowd walking in a line leaves deep and tangled
  // (every probe used to walk a good part of it): every shape in the world at its body's current pose, filed in a
  // grid of square cells under each cell its box covers. A shape that moves is filed again at once, which costs
  // nothing more while it stays in its cells, as nearly every move of a step does. The few shapes that cover many
  // cells (floors, walls) sit apart and every query tries them.
  struct CellRange {
    int32_t x0 = 0, y0 = 0, x1 = -1, y1 = -1;  // inclusive; empty as made
    bool operator==(const CellRange&) const = default;
  };
  // Where an entry comes from: the fixture, and the shape in its body's frame, which an unturned body only shifts.
  // A collider's sources are consecutive.
  struct QuerySource {
    QueryShape local, world;
    b2Fixture* fixture;
    b2Body* body;
    Collider2D* collider;
    int child;
    CellRange cells;     // the cells it is filed under
    bool wide = false;   // in wide_ instead
    int layer = -1;      // its object's layer when it was filed, which its cell entries carry
  };
  // A cell's entry: the source, with its object's layer in the top bits so that a query skips what its mask leaves
  // out without reading the source. A query first refiles what changed layer, so the entries never lag.
  struct CellEntry {
    static constexpr int kLayerShift = 27;
    static constexpr uint32_t kSourceBits = (1u << kLayerShift) - 1;
    uint32_t bits;
    static CellEntry Of(uint32_t source, int layer) {
      return {source | static_cast<uint32_t>(layer) << kLayerShift};
    }
    uint32_t source() const { return bits & kSourceBits; }
    bool In(LayerMask mask) const { return (mask.value >> (bits >> kLayerShift)) & 1u; }
  };
  struct QueryProbe;
  void Query(QueryProbe& probe, LayerMask mask, std::vector<Collider2D*>& out);
  void IndexQuery(QueryProbe& probe, LayerMask mask, std::vector<Collider2D*>& out);
  void TreeQuery(QueryProbe& probe, LayerMask mask, std::vector<Collider2D*>& out);
#ifdef QUILLORY_QUERY_CROSSCHECK
  void CrossCheck(QueryProbe& probe, LayerMask mask, const std::vector<Collider2D*>& found);
#endif
  void RefreshQueryIndex();
  void RefileLayers();  // the sources whose object changed layer since the last look
  void File(uint32_t source);    // files a source again after its world shape changed
  void Unfile(uint32_t source);

  Engine& engine_;
  std::unique_ptr<b2World> world_;
  std::unique_ptr<Listener> listener_;
  std::unique_ptr<Filter> filter_;
  std::vector<Collider2D*> colliders_;
  std::vector<Rigidbody2D*> bodies_;
  // Their transforms, side by side, so the scan for moved ones each sync reads one object per entry, not three.
  std::vector<Transform*> colliderXf_, bodyXf_;
  std::vector<Transform*> touched_;  // the sync's scratch: transforms whose flag it clears
  struct Watched {
    std::vector<Rigidbody2D*> bodies;
    std::vector<Collider2D*> colliders;
  };
  std::unordered_map<Transform*, Watched> watched_;
  // Watched transforms whose hasChanged was set since the last sync (some may have been synced since, by a pose
  // written back; the sync passes those over), and the sync's scratch: the slots they stand for.
  std::vector<Transform*> moved_;
  std::vector<size_t> movedBodies_, movedColliders_;
  // A removed collider or body leaves an empty slot (every loop skips them), so removing one costs no search and no
  // move; the lists close up, in order, at the next step once half of them is empty.
  size_t freeColliders_ = 0, freeBodies_ = 0;
  void CloseUpLists();
  std::vector<Collider2D*> dirty_;
  std::map<PairKey, Pair> pairs_;
  std::vector<Exit> exits_;
  // Pair rules by collider ids: true ignores the pair, false lets it touch whatever its group says. Each id lists
  // the partners it has rules with, so a destroyed collider drops only its own; a partner's list keeps the stale ids
  // until it grows, then sheds them.
  std::unordered_map<PairKey, bool, PairHash> pairRules_;
  struct Partners {
    std::vector<uint64_t> ids;
    size_t compactAt = 8;
  };
  std::unordered_map<uint64_t, Partners> partners_;
  std::vector<Group> groups_;  // group n is groups_[n - 1]
  std::unordered_map<const Object*, uint32_t> groupOf_;
  std::array<uint32_t, 32> matrix_{};
  uint64_t nextId_ = 1;
  uint64_t syncedSerial_ = ~0ull;
  bool delivering_ = false;
  std::vector<TriggerRecord> triggerLog_;
  long long stayCount_ = 0;
  long long droppedRecords_ = 0;
  QueryShape Placed(const QuerySource& src) const;
  std::vector<QuerySource> querySources_;  // a dropped one has no fixture and is filed nowhere
  size_t deadSources_ = 0;
  std::unordered_map<uint64_t, std::vector<CellEntry>> grid_;  // a cell's key: its x above its y, 32 bits each
  // The sources' world boxes again, side by side, so that passing over what a query misses reads little memory.
  struct Box {
    float x0, y0, x1, y1;
  };
  std::vector<Box> boxes_;
  std::vector<uint32_t> wide_;
  uint64_t seenLayerChanges_ = ~0ull;
  bool indexStale_ = true;  // a body was switched on or off or changed type, or too many holes: entries rebuilt
  bool indexMoved_ = true;  // shapes may have moved: every one placed and filed again
};

}  // namespace qr
