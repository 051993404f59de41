/*
 * Owns the objects of a running game and drives their lives: definitions are built into linked
 * objects, given their authored values, then awakened, started, stepped and finally destroyed.
 * Frame is the outer loop; it runs the fixed steps, the per-frame calls, delayed work, destruction
 * and a pending scene load in a set order. Lifecycle flags on objects and components decide which
 * callback may run, and are set before it runs because game code can re-enter the engine.
 * Component lists are ordered by creation number and get holes instead of erasures, so a loop over
 * them survives a destruction in the middle.
 */
#include "runtime/Engine.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include <nlohmann/json.hpp>

#include "runtime/Log.h"
#include "runtime/Registry.h"
#include "runtime/RuntimeModules.h"

namespace qr {
namespace {
// A frame accounts for at most this many fixed steps of game time. A huge time scale or a tiny fixed step then
// slows the game down (game time falls behind real time) instead of stalling the frame for ever.
constexpr int kMaxFixedStepsPerFrame = 1000;

// Every live engine, oldest first; the current one is the newest. Engines may end in any order (a test replacing
// its engine makes the new one before the old one is gone), so the current engine is never a dangling one.
std::vector<Engine*>& LiveEngines() {
  // Built on first use, so it is ready even for an engine made during static initialization.
  static std::vector<Engine*> engines;
  return engines;
}
}  // namespace

Engine* Engine::Current() { return LiveEngines().empty() ? nullptr : LiveEngines().back(); }

Engine::Engine(EngineConfig config)
    : config_(std::move(config)), registry_(std::make_unique<Registry>()),
      report_(std::make_unique<nlohmann::json>(nlohmann::json::object())) {
  LiveEngines().push_back(this);
  // The sink goes in before the types and the project are read, so errors logged further down
  // already count.
  logSink_ = Log::AddSink([this](const LogLine& line) {
    if (line.level == LogLevel::Error) ++errorCount_;
  });
  RegisterRuntimeTypes(*registry_);
  // A registrar in the config replaces the default one rather than adding to it. The project is
  // loaded afterwards because it is read with the registry.
  if (Registry::Registrar registrar = config_.registerTypes ? config_.registerTypes : Registry::DefaultRegistrar())
    registrar(*registry_);
  for (const std::string& problem : registry_->problems()) Log::Error(problem);

  std::vector<std::string> errors;
  std::filesystem::path projectFile = config_.dataDir / "project.json";
  if (!config_.dataDir.empty() && std::filesystem::exists(projectFile)) project_.LoadFile(projectFile.string(), *registry_, errors);
  for (auto& e : errors) Log::Error(e);

  time_.SetFixedDeltaTime(project_.fixedTimestep);
  // A config seed of 0 means "not given": with 0 there and 7 in the project, the generator is
  // seeded with 7.
  random_.Seed(config_.seed ? config_.seed : project_.randomSeed);
  screenWidth_ = project_.screenWidth;
  screenHeight_ = project_.screenHeight;
  assets_ = std::make_unique<AssetDb>(config_.dataDir, &project_, registry_.get());
  for (const auto& folder : config_.resourceFolders) assets_->AddResourceFolder(folder);
  std::filesystem::path settingsDir;
  if (!config_.inMemorySettings) settingsDir = config_.settingsDir.empty() ? Settings::DefaultFolder() : config_.settingsDir;
  settings_ = std::make_unique<Settings>(settingsDir);

  // Both scenes exist from the start, so CreateObject has a scene to use before any scene has been
  // loaded.
  active_ = std::make_unique<Scene>("", false);
  persistent_ = std::make_unique<Scene>("DontDestroyOnLoad", true);
}

Engine::~Engine() {
  // Components may still talk to systems (physics, audio) while they are destroyed, so objects go first. The
  // root list is taken whole: taking each root out of it one by one costs the square of its length.
  for (Scene* scene : {active_.get(), persistent_.get()}) {
    auto roots = std::move(scene->roots_);
    scene->roots_.clear();
    for (GameObject* go : roots) DestroyNow(go);
  }
  // Carries out the destructions still queued, including those requested by the callbacks just
  // run.
  ProcessDestroyQueue();
  objects_.clear();
  systemCache_.clear();
  systems_.clear();
  // The sink captured `this`, so it must be gone before the engine is.
  Log::RemoveSink(logSink_);
  std::erase(LiveEngines(), this);
}

// ---- objects ------------------------------------------------------------------------------------------------

GameObject* Engine::NewObject(std::string name, Scene* scene) {
  auto go = std::make_shared<GameObject>(*this, std::move(name));
  GameObject* raw = go.get();
  raw->createSeq_ = ++seq_;
  raw->scene_ = scene;
  objects_.push_back(std::move(go));
  auto transform = std::make_shared<Transform>();
  // Set before attaching, because OnComponentAttached picks the step lists from callHandlers_; the
  // default of all bits would put the transform into lists whose calls it does not override.
  transform->pointerHandlers_ = 0;
  transform->callHandlers_ = CallHandlersOf<Transform>();
  raw->Attach(std::move(transform));
  return raw;
}

GameObject* Engine::CreateObject(std::string name, Transform* parent) {
  GameObject* go = NewObject(std::move(name), parent ? parent->gameObject()->scene() : active_.get());
  go->transform()->SetParent(parent, false);
  if (!parent) active_->roots_.push_back(go);
  // Until placed_ is set, attaching or enabling a component runs no callback. It is set once the
  // object is linked to its parent or its scene, so Awake finds it in its final place.
  go->placed_ = true;
  go->RefreshActive(parent ? parent->gameObject()->activeInHierarchy() : true);
  return go;
}

size_t Engine::NewSingletonSlot() {
  // One counter for the whole process: a number is not repeated by another engine, and concurrent
  // callers get different ones.
  static std::atomic<size_t> next{0};
  return next++;
}

// The three component arrays run in parallel and stay sorted by createSeq_, since seq_ only grows.
// ReleaseSlot's binary search depends on both.
void Engine::OnComponentAttached(Component* c) {
  c->createSeq_ = ++seq_;
  components_.push_back(c);
  componentSeqs_.push_back(c->createSeq_);
  componentTypes_.push_back(&typeid(*c));
  // The lowest three handler bits match the list numbers: FixedUpdate 0, Update 1, LateUpdate 2. A
  // class overriding just Update has the value 2 and enters stepLists_[1] alone.
  for (unsigned k = 0; k < 3; ++k)
    if (c->callHandlers_ & (1u << k)) stepLists_[k].Add(c, c->createSeq_);
  GameObject* go = c->gameObject();
  // A component added to a live object awakens at once. Objects under construction in Build are
  // not placed yet, so theirs waits for Instantiate.
  if (go->placed_ && go->activeInHierarchy_ && !ComponentAs<Transform>(c)) {
    c->awoken_ = true;
    c->Awake();
    UpdateActiveAndEnabled(c);
  }
}

// Compares the wanted state with the recorded one and acts only on a difference, so repeated calls
// are harmless. Each flag changes before its callback, so that a SetEnabled made inside the
// callback sees the new state.
void Engine::UpdateActiveAndEnabled(Component* c) {
  GameObject* go = c->gameObject();
  bool want = c->enabled_ && go->activeInHierarchy_ && !c->destroyed_;
  if (want && !c->activeAndEnabled_) {
    if (!c->awoken_) {
      c->awoken_ = true;
      c->Awake();
      // Awake may have disabled the component, deactivated its object or requested destruction, so
      // the wish is worked out again. awoken_ stays set, and a later enabling goes straight to
      // OnEnable.
      want = c->enabled_ && go->activeInHierarchy_ && !go->destroyRequested_;
      if (!want) return;
    }
    c->activeAndEnabled_ = true;
    c->enableCalled_ = true;
    c->OnEnable();
    // startQueued_ keeps a component that is switched off and on before its Start from being
    // queued twice. The weak handle tells later whether the raw pointer may still be read.
    if (!c->started_ && !c->startQueued_ && !go->destroyRequested_ && !c->destroyRequested_) {
      c->startQueued_ = true;
      pendingStarts_.push_back({c, c->weak_from_this()});
    }
  } else if (!want && c->activeAndEnabled_) {
    c->activeAndEnabled_ = false;
    if (c->enableCalled_) {
      c->enableCalled_ = false;
      c->OnDisable();
    }
  }
}

void Engine::OnActiveChanged(GameObject* go) {
  if (go->activeInHierarchy_) {
    Awaken(go);
    return;
  }
  // Copy: OnDisable may add components.
  auto comps = go->components_;
  for (auto& c : comps)
    if (!ComponentAs<Transform>(c.get())) UpdateActiveAndEnabled(c.get());
}

void Engine::OnEnabledChanged(Component* c) {
  // On an object not yet placed the flag alone is enough: Instantiate reads it when it awakens the
  // object.
  if (c->gameObject()->placed_) UpdateActiveAndEnabled(c);
}

void Engine::Awaken(GameObject* go) {
  // A copy, since Awake may attach components and change the list. Those newcomers are awakened by
  // OnComponentAttached, as the object is already placed.
  auto comps = go->components_;
  for (auto& c : comps) {
    if (go->destroyRequested_ || !go->activeInHierarchy_) break;
    if (ComponentAs<Transform>(c.get())) continue;
    // A disabled component gets its Awake here too; UpdateActiveAndEnabled would awaken only an
    // enabled one.
    if (!c->awoken_) {
      c->awoken_ = true;
      c->Awake();
      if (go->destroyRequested_ || !go->activeInHierarchy_) break;
    }
    UpdateActiveAndEnabled(c.get());
  }
}

// Plain objects take every value; an instance (or an object inside one) keeps its template's values unless the
// file sets them.
void Engine::ApplyObjectKeys(GameObject* go, const ObjectKeys& k, bool plain) {
  if (plain || k.hasName) go->name_ = k.name;
  if (plain || k.hasTag) go->tag_ = k.tag;
  // The static counter moves only on a real change, so setting the same layer again does not look
  // like one.
  if ((plain || k.hasLayer) && go->layer_ != k.layer) {
    go->layer_ = k.layer;
    ++GameObject::layerChanges;
  }
  // Only the object's own flag is written, without callbacks; Instantiate works out
  // activeInHierarchy_ once all objects exist.
  if (plain || k.hasActive) go->activeSelf_ = k.active;
  Transform* t = go->transform();
  if (plain || k.hasPosition) t->localPosition_ = k.position;
  if (plain || k.hasRotation) t->localRotation_ = Quaternion::FromZDegrees(k.rotation);
  if (plain || k.hasScale) t->localScale_ = k.scale;
  // The transform's fields were written directly, so its stored world values are dropped and the
  // change is flagged by hand.
  t->ForgetWorld();
  t->FlagChanged();
}

// Creates and links the objects of one definition, calling itself for instances inside it, and
// runs no lifecycle callback. It appends new objects to `created` with parents before children,
// and finished templates to `built` with inner ones before outer ones; Instantiate relies on both
// orders.
GameObject* Engine::Build(const TemplateDef& def, const Vector3* position, const Quaternion* rotation,
                          Transform* parent, std::vector<GameObject*>& created, std::vector<BuiltTemplate>& built) {
  BuiltTemplate mine;
  mine.def = &def;
  mine.ic.engine = this;
  mine.ic.objects.resize(def.objects.size(), nullptr);
  mine.inner.resize(def.objects.size(), -1);
  Scene* scene = parent ? parent->gameObject()->scene() : active_.get();
  for (size_t i = 0; i < def.objects.size(); ++i) {
    const ObjectDef& od = def.objects[i];
    // A parent index must point to an earlier entry, because the parent is looked up among the
    // objects already made. An index of -1 hangs the object under the caller's parent.
    Transform* p = od.parent >= 0 ? mine.ic.objects[static_cast<size_t>(od.parent)]->transform() : parent;
    GameObject* go;
    if (od.instanceOf) {
      go = Build(*od.instanceOf, nullptr, nullptr, p, created, built);
      // The instanced template's own objects, so that this file's changes to them find them.
      const int innerIndex = static_cast<int>(built.size()) - 1;
      // Build appends its own record last, so the newest entry is this instance: if the template
      // holds one further instance, two records are added and the second is ours. An index is kept
      // because `built` may move its elements as it grows.
      mine.inner[i] = innerIndex;
      for (const ObjectDef::InnerKeys& k : od.innerKeys)
        ApplyObjectKeys(built[static_cast<size_t>(innerIndex)].ic.objects[static_cast<size_t>(k.object)], k.keys,
                        false);
    } else {
      go = NewObject(od.name, p ? p->gameObject()->scene() : scene);
      created.push_back(go);
      for (const ComponentDef& cd : od.components) {
        auto c = cd.type->factory();
        // Written straight into the field: the object is not placed, and Awake must wait until
        // every authored value is assigned.
        c->type_ = cd.type;
        c->enabled_ = cd.enabled;
        go->Attach(std::move(c));
      }
      // Both directions of the link are kept together. An object without a parent goes into its
      // scene's root list instead, which is where unloading finds it.
      go->transform()->parent_ = p;
      if (p) p->children_.push_back(go->transform());
      else go->scene_->roots_.push_back(go);
    }
    ApplyObjectKeys(go, od, !od.instanceOf);
    mine.ic.objects[i] = go;
  }
  GameObject* root = mine.ic.objects.empty() ? nullptr : mine.ic.objects[0];
  // The caller's placement comes after the authored keys and so wins over them.
  if (root && position) root->transform()->SetPosition(*position);
  if (root && rotation) root->transform()->SetRotation(*rotation);
  built.push_back(std::move(mine));
  return root;
}

GameObject* Engine::Instantiate(const std::shared_ptr<const TemplateDef>& def, const Vector3* position,
                                const Quaternion* rotation, Transform* parent) {
  if (!def || def->objects.empty()) return nullptr;
  // A parent that is already destroyed counts as none, and the new object becomes a root of the
  // active scene.
  if (parent && !Alive(parent)) parent = nullptr;
  std::vector<GameObject*> created;
  std::vector<BuiltTemplate> built;
  GameObject* root = Build(*def, position, rotation, parent, created, built);

  // Every object exists; now the authored values, inner templates first so that the changes of the files that
  // instance them win.
  auto assign = [](GameObject* go, int component, const std::vector<FieldValue>& values, const InstanceContext& ic) {
    Component& c = *go->components_[static_cast<size_t>(component) + 1];  // slot 0 is the transform
    // Authored components were attached in file order behind the transform, so component 0 of the
    // definition sits in slot 1.
    for (const FieldValue& fv : values) c.type()->AssignField(c, fv.field, fv.value, ic);
  };
  for (const BuiltTemplate& b : built) {
    for (size_t i = 0; i < b.def->objects.size(); ++i) {
      const ObjectDef& od = b.def->objects[i];
      if (od.instanceOf) {
        // The target is found among the inner template's objects, but the values are assigned with
        // b's context, because the overriding file wrote them and its references mean its own
        // objects.
        const BuiltTemplate& inner = built[static_cast<size_t>(b.inner[i])];
        for (const auto& ov : od.overrides)
          assign(inner.ic.objects[static_cast<size_t>(ov.object)], ov.component, ov.values, b.ic);
        continue;
      }
      for (size_t k = 0; k < od.components.size(); ++k)
        assign(b.ic.objects[i], static_cast<int>(k), od.components[k].values, b.ic);
    }
  }

  // Parents come before children in `created`, so the parent's flag is already final when a child
  // reads it: an inactive root makes its whole subtree inactive. The loop finishes before the
  // first Awake, which therefore sees a complete hierarchy.
  for (GameObject* go : created) {
    go->placed_ = true;
    GameObject* p = go->parentObject();
    go->activeInHierarchy_ = go->activeSelf_ && (p ? p->activeInHierarchy_ : true);
  }
  // Flags are tested again for each object, as an earlier Awake may have deactivated or destroyed
  // a later one. One that was already awakened that way is not awakened twice, thanks to awoken_.
  for (GameObject* go : created)
    if (go->activeInHierarchy_ && !go->destroyRequested_) Awaken(go);
  return root;
}

GameObject* Engine::Instantiate(const TemplateRef& t, Vector3 position, Quaternion rotation, Transform* parent) {
  return Instantiate(t.Def(), &position, &rotation, parent);
}

GameObject* Engine::Instantiate(const TemplateRef& t, Transform* parent) {
  // Null position and rotation leave the root where its file puts it.
  return Instantiate(t.Def(), nullptr, nullptr, parent);
}

// Marks the whole subtree at the time of the request, so that Awake, OnEnable and Start still
// outstanding are skipped before the destruction itself happens.
void Engine::MarkDestroyRequested(GameObject* go) {
  go->destroyRequested_ = true;
  for (auto& c : go->components_) c->destroyRequested_ = true;
  for (Transform* child : go->transform()->children()) MarkDestroyRequested(child->gameObject());
}

void Engine::Destroy(Object* target, float delay) {
  if (!target || target->destroyed_) return;
  // A delayed request marks nothing: the target lives on normally until ProcessDelayed calls
  // Destroy again. A delay of zero or less is queued at once.
  if (delay > 0) {
    delayedDestroys_.push_back({target->weak_from_this(), time_.GameTime() + delay});
    return;
  }
  if (auto* go = dynamic_cast<GameObject*>(target)) {
    MarkDestroyRequested(go);
  } else if (dynamic_cast<Transform*>(target)) {
    Log::Error("Destroying the transform component is not permitted; destroy the object instead.");
    return;
  } else {
    target->destroyRequested_ = true;
  }
  // Queuing the same target twice does no harm, since DestroyNow returns for one already
  // destroyed. The weak handle allows it to vanish earlier.
  destroyQueue_.push_back(target->weak_from_this());
}

void Engine::DontDestroyOnLoad(GameObject* go) {
  if (!Alive(go)) return;
  // Unloading works on root lists, so the whole tree has to move, not just the object named.
  Transform* root = go->transform()->root();
  GameObject* r = root->gameObject();
  if (r->scene_ == persistent_.get()) return;
  std::erase(r->scene_->roots_, r);
  persistent_->roots_.push_back(r);
  // Every object keeps its own scene pointer, so each one in the tree is updated; the explicit
  // stack avoids recursion in deep trees.
  std::vector<Transform*> stack{root};
  while (!stack.empty()) {
    Transform* t = stack.back();
    stack.pop_back();
    t->gameObject()->scene_ = persistent_.get();
    for (Transform* c : t->children()) stack.push_back(c);
  }
}

void Engine::DestroyNow(Object* target) {
  if (!target || target->destroyed_) return;
  if (auto* go = dynamic_cast<GameObject*>(target)) {
    // Scene unloading and the destructor come here without a prior Destroy, so the subtree is
    // marked now, before any callback runs.
    MarkDestroyRequested(go);
    DestroyObjectNow(go);
  } else if (auto* c = dynamic_cast<Component*>(target)) {
    DestroyComponentNow(c);
  }
}

void Engine::DestroyComponentNow(Component* c) {
  if (c->destroyed_) return;
  GameObject* go = c->gameObject();
  c->destroyRequested_ = true;
  // OnDisable comes before OnDestroy, and each runs only if its counterpart OnEnable or Awake did.
  // destroyed_ follows the callbacks, so the component does not yet read as destroyed inside them.
  if (c->activeAndEnabled_) {
    c->activeAndEnabled_ = false;
    if (c->enableCalled_) {
      c->enableCalled_ = false;
      c->OnDisable();
    }
  }
  if (c->awoken_) c->OnDestroy();
  c->destroyed_ = true;
  ReleaseSlot(c);
  // The component may be kept readable by a Keep handle; it then keeps its object's memory alive with it.
  auto& comps = go->components_;
  auto it = std::find_if(comps.begin(), comps.end(), [c](auto& p) { return p.get() == c; });
  if (it != comps.end()) {
    c->keepOwner_ = std::static_pointer_cast<GameObject>(go->shared_from_this());
    // Moved out of the list first, so that if this is the last reference the component is freed
    // only after the list and its bookkeeping are consistent.
    std::shared_ptr<Component> last = std::move(*it);
    comps.erase(it);
    go->ComponentsChanged();
  }
}

void Engine::DestroyObjectNow(GameObject* go) {
  if (go->destroyed_) return;
  // Holds the object until the function ends, even if nothing else refers to it any more.
  std::shared_ptr<GameObject> keepAlive = std::static_pointer_cast<GameObject>(go->shared_from_this());
  // Collect the subtree, parents before children.
  std::vector<GameObject*> all{go};
  // The list grows while it is read, hence the index. A root with children A and B, where A has a
  // child C, gives root, A, B, C.
  for (size_t i = 0; i < all.size(); ++i)
    for (Transform* child : all[i]->transform()->children()) all.push_back(child->gameObject());

  // The entire subtree is disabled before its first OnDestroy, so no OnDestroy meets a relative
  // that is still enabled. Component lists are copied because callbacks may change them.
  for (GameObject* g : all) {
    auto comps = g->components_;
    for (auto& c : comps)
      if (c->activeAndEnabled_) {
        c->activeAndEnabled_ = false;
        if (c->enableCalled_) {
          c->enableCalled_ = false;
          c->OnDisable();
        }
      }
  }
  for (GameObject* g : all) {
    auto comps = g->components_;
    for (auto& c : comps)
      if (c->awoken_ && !c->destroyed_ && !ComponentAs<Transform>(c.get())) c->OnDestroy();
  }

  Transform* t = go->transform();
  // Only the top object has a link into the surviving tree. When a whole scene closes, the root
  // list has already been taken and this erase finds it empty.
  if (t->parent_) std::erase(t->parent_->children_, t);
  else if (go->scene_) std::erase(go->scene_->roots_, go);
  t->parent_ = nullptr;
  t->ForgetWorld();

  for (GameObject* g : all) {
    std::shared_ptr<GameObject> self = std::static_pointer_cast<GameObject>(g->shared_from_this());
    // All flags of the subtree are set before any inner link is cut in the next pass. The count
    // tells CompactDestroyed that objects_ holds dead entries.
    g->destroyed_ = true;
    g->activeInHierarchy_ = false;
    ++destroyedObjects_;
    for (auto& c : g->components_) {
      c->destroyed_ = true;
      c->activeAndEnabled_ = false;
      ReleaseSlot(c.get());
    }
  }
  // Keeps the removed components alive until all objects are taken apart, so their destructors do
  // not run in the middle of the loop.
  std::vector<std::shared_ptr<Component>> released;
  for (GameObject* g : all) {
    Transform* gt = g->transform();
    gt->ForgetWorld();
    gt->children_.clear();
    if (g != go) gt->parent_ = nullptr;
    // Components kept readable by a Keep handle keep their object's memory with them; the object no longer
    // owns them, so nothing cycles.
    std::shared_ptr<GameObject> self = std::static_pointer_cast<GameObject>(g->shared_from_this());
    for (auto& c : g->components_)
      if (!ComponentAs<Transform>(c.get())) {
        c->keepOwner_ = self;
        released.push_back(c);
      }
    // The transform stays in its object's list, so an object still held by a handle keeps it.
    std::erase_if(g->components_, [](auto& c) { return !ComponentAs<Transform>(c.get()); });
    g->ComponentsChanged();
  }
}

// Empties the component's slot instead of erasing it, so the step loops' indexes stay right. A
// second release finds the slot null and returns, which keeps the count of holes exact.
void Engine::ReleaseSlot(Component* c) {
  auto it = std::lower_bound(componentSeqs_.begin(), componentSeqs_.end(), c->createSeq_);
  if (it == componentSeqs_.end() || *it != c->createSeq_) return;
  Component*& slot = components_[static_cast<size_t>(it - componentSeqs_.begin())];
  if (slot != c) return;
  slot = nullptr;
  ++nullComponents_;
  // callHandlers_ must be the same as at attachment, or a step list would keep a pointer to a dead
  // component.
  for (unsigned k = 0; k < 3; ++k)
    if (c->callHandlers_ & (1u << k)) stepLists_[k].Release(c, c->createSeq_);
}

void Engine::StepList::Add(Component* c, long long seq) {
  items.push_back(c);
  seqs.push_back(seq);
}

void Engine::StepList::Release(const Component* c, long long seq) {
  auto it = std::lower_bound(seqs.begin(), seqs.end(), seq);
  if (it == seqs.end() || *it != seq) return;
  Component*& slot = items[static_cast<size_t>(it - seqs.begin())];
  if (slot != c) return;
  slot = nullptr;
  ++nulls;
}

void Engine::StepList::Compact() {
  // Packs only when there are more than 64 holes and they fill over half the list. 60 holes in 100
  // items stay, as do 100 in 200, while 101 in 200 leave 99 items in their old order.
  if (nulls <= 64 || nulls * 2 <= items.size()) return;
  size_t kept = 0;
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i]) {
      items[kept] = items[i];
      seqs[kept] = seqs[i];
      ++kept;
    }
  items.resize(kept);
  seqs.resize(kept);
  nulls = 0;
}

void Engine::CompactDestroyed() {
  // Once per batch of destructions rather than once per object: a scene of 100,000 objects closes in linear time.
  if (destroyedObjects_ > 0) {
    std::erase_if(objects_, [](const std::shared_ptr<GameObject>& o) { return o->destroyed_; });
    destroyedObjects_ = 0;
  }
  // Packing moves entries, so it waits while a step loop holds an index into these lists. The
  // three arrays are packed alike to keep their positions matched.
  if (iterating_ == 0 && nullComponents_ > 64 && nullComponents_ * 2 > components_.size()) {
    size_t kept = 0;
    for (size_t i = 0; i < components_.size(); ++i)
      if (components_[i]) {
        components_[kept] = components_[i];
        componentSeqs_[kept] = componentSeqs_[i];
        componentTypes_[kept] = componentTypes_[i];
        ++kept;
      }
    components_.resize(kept);
    componentSeqs_.resize(kept);
    componentTypes_.resize(kept);
    nullComponents_ = 0;
  }
  if (iterating_ == 0)
    for (StepList& list : stepLists_) list.Compact();
}

void Engine::ProcessDestroyQueue() {
  while (!destroyQueue_.empty()) {
    // Callbacks may request more destructions, so the queue is emptied first and the outer loop
    // takes the newcomers in a further round.
    auto batch = std::move(destroyQueue_);
    destroyQueue_.clear();
    for (auto& w : batch)
      if (auto p = w.lock()) DestroyNow(p.get());
  }
  CompactDestroyed();
}

// ---- scenes -------------------------------------------------------------------------------------------------

void Engine::LoadScene(const std::string& name) { pendingScene_ = name; }

const std::string& Engine::ActiveSceneName() const { return active_->name(); }

bool Engine::LoadSceneNow(const std::string& name) {
  std::vector<std::string> errors;
  // The definition is fetched before anything is unloaded, so a failed load leaves the current
  // scene running.
  auto def = assets_->GetScene(name, errors);
  if (!def) {
    for (auto& e : errors) Log::Error(e);
    Log::Error("Scene '" + name + "' couldn't be loaded.");
    return false;
  }
  return ActivateScene(def, name);
}

bool Engine::LoadSceneNow(const std::shared_ptr<const TemplateDef>& def) {
  if (!def) return false;
  return ActivateScene(def, def->name);
}

// Closes the old scene completely, then builds the new one. Systems hear of the unloading while
// the old objects still exist, and of the loading after the new ones have had Awake.
bool Engine::ActivateScene(const std::shared_ptr<const TemplateDef>& def, const std::string& name) {
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->SceneUnloading(*active_);
  // The root list is taken whole, as in the destructor.
  auto roots = std::move(active_->roots_);
  active_->roots_.clear();
  for (GameObject* go : roots) DestroyNow(go);
  ProcessDestroyQueue();
  // Renamed between the two halves: the old objects' OnDestroy still reads the old name, the new
  // objects' Awake the new one.
  active_->name_ = name;
  active_->roots_.clear();
  // Entries whose target is gone are dropped; those for persistent objects keep running across the
  // load.
  delayedDestroys_.erase(std::remove_if(delayedDestroys_.begin(), delayedDestroys_.end(),
                                        [](const DelayedDestroy& d) { return d.target.expired(); }),
                         delayedDestroys_.end());
  Instantiate(def, nullptr, nullptr, nullptr);
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->SceneLoaded(*active_);
  sceneLoaded.Invoke(name);
  return true;
}

void Engine::DoSceneLoad(const std::string& name) {
  // A copy, because `name` refers to pendingScene_ itself, which the next line empties. Clearing
  // before the load lets a LoadScene called from a new object's Awake stand for the next frame.
  std::string n = name;
  pendingScene_.clear();
  LoadSceneNow(n);
}

// ---- lookups ------------------------------------------------------------------------------------------------

GameObject* Engine::FindWithTag(std::string_view tag) const {
  // objects_ is in creation order, so the oldest active match wins. Destroyed objects can remain
  // in the list until it is compacted, hence the test.
  for (auto& o : objects_)
    if (!o->destroyed_ && o->activeInHierarchy_ && o->tag_ == tag) return o.get();
  return nullptr;
}

std::vector<GameObject*> Engine::FindGameObjectsWithTag(std::string_view tag) const {
  std::vector<GameObject*> out;
  for (auto& o : objects_)
    if (!o->destroyed_ && o->activeInHierarchy_ && o->tag_ == tag) out.push_back(o.get());
  return out;
}

GameObject* Engine::Find(std::string_view name) const {
  for (auto& o : objects_)
    if (!o->destroyed_ && o->activeInHierarchy_ && o->name_ == name) return o.get();
  return nullptr;
}

// ---- the loop -----------------------------------------------------------------------------------------------

void Engine::RunPendingStarts() {
  // A Start may enable or create further components; they are queued anew and started in the next
  // round of this same call.
  while (!pendingStarts_.empty()) {
    auto batch = std::move(pendingStarts_);
    pendingStarts_.clear();
    // A component destroyed since it was queued may be gone from memory: only the weak handle is safe to read.
    std::erase_if(batch, [](auto& p) { return p.second.expired() || p.first->destroyed_; });
    std::stable_sort(batch.begin(), batch.end(), [](const auto& pa, const auto& pb) {
      const Component* a = pa.first;
      const Component* b = pb.first;
      // Lower order starts first and an unregistered type counts as 0, so -10 precedes it and 5
      // follows; equal orders go by creation.
      int oa = a->type_ ? a->type_->order : 0, ob = b->type_ ? b->type_->order : 0;
      if (oa != ob) return oa < ob;
      return a->createSeq_ < b->createSeq_;
    });
    for (auto& [c, weak] : batch) {
      if (weak.expired()) continue;
      // Cleared before the tests, so a component passed over because it is inactive can be queued
      // again when it is next enabled.
      c->startQueued_ = false;
      if (c->started_ || c->destroyRequested_ || c->gameObject()->destroyRequested_ || !c->activeAndEnabled_) continue;
      c->started_ = true;
      c->Start();
    }
  }
}

void Engine::FixedStep() {
  time_.inFixedStep_ = true;
  ++time_.fixedStepCount_;
  time_.fixedTime_ += time_.fixedDeltaTime_;
  // Starts come first, so a component made in the previous step has had Start before its first
  // FixedUpdate.
  RunPendingStarts();
  ++iterating_;
  const std::vector<Component*>& fixed = stepLists_[0].items;
  // The size is read afresh each round because components may be added meanwhile; those are
  // reached but skipped, as they have not started. Null entries are components destroyed during
  // the loop.
  for (size_t i = 0; i < fixed.size(); ++i) {
    Component* c = fixed[i];
    if (c && c->activeAndEnabled_ && c->started_) c->FixedUpdate();
  }
  --iterating_;
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->FixedStep();
  ProcessDestroyQueue();
  time_.inFixedStep_ = false;
}

void Engine::Frame(double realDelta) {
  long long frame = time_.frameCount_;
  // Written as a negated test so that a value that is not a number becomes 0 along with the
  // negative ones.
  if (!(realDelta >= 0)) realDelta = 0;
  // Only the delta is capped, while unscaledTime_ gets the full value: 0.5 seconds with a maximum
  // of 0.1 gives a delta of 0.1 but advances the clock by 0.5.
  double capped = std::min<double>(realDelta, time_.maximumDeltaTime_);
  time_.unscaledDeltaTime_ = static_cast<float>(capped);
  time_.unscaledTime_ += realDelta;
  double scaled = capped * time_.timeScale_;
  const double step = time_.fixedDeltaTime_;
  if (!(scaled >= 0)) scaled = 0;  // a time scale that is not a number
  // With a step of 0.02 a frame can add at most 20 seconds of game time, so the accumulator does
  // not build up a backlog the step limit could not work off.
  if (step > 0) scaled = std::min(scaled, kMaxFixedStepsPerFrame * step);
  else if (!std::isfinite(scaled)) scaled = 0;
  time_.deltaTime_ = static_cast<float>(scaled);

  std::vector<InputEvent> events = input_.Take(frame);
  input_.BeginFrame(events);
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->DeliverInput(events);

  // The remainder carries over: at a step of 0.02, a frame of 0.05 runs two steps and leaves 0.01
  // for the next.
  time_.accumulator_ += scaled;
  // The slack lets a step that float rounding left a hair short still run; it never exceeds half a step.
  const double slack = std::min(1e-7, step * 0.5);
  for (int n = 0; step > 0 && n < kMaxFixedStepsPerFrame && time_.accumulator_ >= step - slack; ++n) {
    time_.accumulator_ -= step;
    FixedStep();
  }
  // A step let through by the slack leaves a tiny negative rest, which is dropped.
  if (time_.accumulator_ < 0) time_.accumulator_ = 0;
  time_.time_ += scaled;

  // Components made during input or the fixed steps get their Start here, before their first
  // Update.
  RunPendingStarts();
  ++iterating_;
  const std::vector<Component*>& update = stepLists_[1].items;
  for (size_t i = 0; i < update.size(); ++i) {
    Component* c = update[i];
    if (c && c->activeAndEnabled_ && c->started_) c->Update();
  }
  --iterating_;
  ProcessDelayed();
  ++iterating_;
  const std::vector<Component*>& late = stepLists_[2].items;
  for (size_t i = 0; i < late.size(); ++i) {
    Component* c = late[i];
    if (c && c->activeAndEnabled_ && c->started_) c->LateUpdate();
  }
  --iterating_;
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->Frame();
  ProcessDestroyQueue();
  // Last, when no loop is running over the old scene's components and this frame's destructions
  // are done.
  if (!pendingScene_.empty()) DoSceneLoad(pendingScene_);
  ++time_.frameCount_;
}

// ---- delayed calls ------------------------------------------------------------------------------------------

void Engine::ScheduleInvoke(Component* target, std::string_view operation, float delay) {
  const TypeInfo* type = target->type();
  const OperationInfo* op = type ? type->FindOperation(operation) : nullptr;
  // Checked when scheduling, so a wrong name is reported at the call. Operations with an argument
  // are refused because ProcessDelayed has none to pass.
  if (!op || op->arg != ArgKind::None) {
    Log::Error("Trying to Invoke method: " + target->TypeName() + "." + std::string(operation) +
               " couldn't be called.");
    return;
  }
  delayedCalls_.push_back({Ref<Component>(target), std::string(operation), time_.GameTime() + delay, ++seq_});
}

void Engine::CancelInvoke(Component* target, std::string_view operation, bool all) {
  // With `all` set the operation name is ignored, which is how the overload without a name cancels
  // everything for its component.
  std::erase_if(delayedCalls_, [&](const DelayedCall& d) {
    return d.target.Get() == target && (all || d.operation == operation);
  });
}

bool Engine::IsInvoking(const Component* target, std::string_view operation) const {
  for (auto& d : delayedCalls_)
    if (d.target.Get() == target && d.operation == operation) return true;
  return false;
}

void Engine::ProcessDelayed() {
  // A delay of n frames' worth of time falls due in the n-th frame, whatever the rounding of 0.02 in floats.
  double now = time_.GameTime() + 1e-6;
  for (size_t i = 0; i < delayedDestroys_.size();) {
    if (delayedDestroys_[i].due <= now) {
      auto w = delayedDestroys_[i].target;
      // The index stays put after an erase, since the next entry has moved into its place. Destroy
      // merely queues the target; it goes at the end of the frame.
      delayedDestroys_.erase(delayedDestroys_.begin() + static_cast<long>(i));
      if (auto p = w.lock()) Destroy(p.get());
    } else {
      ++i;
    }
  }
  // Due calls are taken out before any runs, so an operation that schedules itself with no delay
  // runs again next frame instead of looping here.
  std::vector<DelayedCall> due;
  std::erase_if(delayedCalls_, [&](DelayedCall& d) {
    if (d.due > now) return false;
    due.push_back(d);
    return true;
  });
  // Earlier due times go first; calls due at the same moment run in the order they were scheduled.
  std::sort(due.begin(), due.end(), [](auto& a, auto& b) { return a.due != b.due ? a.due < b.due : a.seq < b.seq; });
  for (auto& d : due) {
    Component* c = d.target.Get();
    // A call that falls due while its component is inactive is dropped, not postponed.
    if (!c || !c->isActiveAndEnabled()) continue;
    if (const OperationInfo* op = c->type()->FindOperation(d.operation)) op->Call(*c, {});
  }
}

// ---- report -------------------------------------------------------------------------------------------------

nlohmann::json Engine::BuildReport() {
  nlohmann::json r = nlohmann::json::object();
  r["scene"] = ActiveSceneName();
  r["frames"] = time_.frameCount_;
  r["fixedSteps"] = time_.fixedStepCount_;
  r["errors"] = errorCount_;
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->AddToReport(r);
  // Copied last, so a value put into report_ replaces a built-in or system entry with the same
  // key.
  for (auto& [k, v] : report_->items()) r[k] = v;
  return r;
}

void Engine::RequestStop(std::string reason) {
  // Only records the wish and its reason, and a later request overwrites the reason; the current
  // frame still runs to its end.
  stopRequested_ = true;
  stopReason_ = std::move(reason);
}

}  // namespace qr
