#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "runtime/Assets.h"
#include "runtime/Event.h"
#include "runtime/GameObject.h"
#include "runtime/Input.h"
#include "runtime/ProjectSettings.h"
#include "runtime/Random.h"
#include "runtime/Registry.h"
#include "runtime/Scene.h"
#include "runtime/Settings.h"
#include "runtime/Template.h"
#include "runtime/Time.h"

namespace qr {

class Engine;

// A part of the runtime that runs beside the components: physics, drawing, audio, animation, the event system.
// Systems are called at fixed points of the frame (see Component for the whole order).
class EngineSystem {
 public:
  virtual ~EngineSystem() = default;
  // Input events stamped with the frame now starting, before its fixed steps.
  virtual void DeliverInput(const std::vector<InputEvent>& events) {}
  // After the components' FixedUpdate of each fixed step: the physics step and its trigger calls.
  virtual void FixedStep() {}
  // After the components' Update and LateUpdate of each frame.
  virtual void Frame() {}
  // Around a scene change: before the old scene's objects are destroyed, after the new one's are created.
  virtual void SceneUnloading(Scene& scene) {}
  virtual void SceneLoaded(Scene& scene) {}
  // Keys this system adds to the run report.
  virtual void AddToReport(nlohmann::json& report) {}
};

struct EngineConfig {
  std::filesystem::path dataDir;
  bool headless = true;
  // Settings database folder; empty = the user's data folder (QUILLORY_DATA_HOME overrides it).
  std::filesystem::path settingsDir;
  // Tests can run without a settings file at all.
  bool inMemorySettings = false;
  // 0 = the project's seed.
  uint64_t seed = 0;
  // Fills the engine's registry; none = Registry::DefaultRegistrar().
  Registry::Registrar registerTypes = nullptr;
  // Folders searched for text assets after the data folder's resources/ (the build's, with the version).
  std::vector<std::filesystem::path> resourceFolders;

  // Headless, with a settings store that lives only in memory: tests, benchmarks and the fuzzer.
  static EngineConfig Scratch(std::filesystem::path dataDir) {
    EngineConfig c;
    c.dataDir = std::move(dataDir);
    c.inMemorySettings = true;
    return c;
  }
};

// The runtime: one per run of the game (and one per test). Owns time, the random source, the settings store, the
// assets, the input queue, the scenes and every object in them, and the systems.
class Engine {
 public:
  explicit Engine(EngineConfig config);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The engine of this run; game-level accessors (the game instance and its kin) are views over it.
  static Engine* Current();

  // The engine's own registry: component types, records, enumerations and asset loaders, filled when the engine
  // is made. Tests may register more types before they load anything.
  Registry& registry() { return *registry_; }
  const Registry& registry() const { return *registry_; }
  Time& time() { return time_; }
  Random& random() { return random_; }
  Settings& settings() { return *settings_; }
  AssetDb& assets() { return *assets_; }
  InputQueue& input() { return input_; }
  ProjectSettings& project() { return project_; }
  const EngineConfig& config() const { return config_; }
  bool headless() const { return config_.headless; }

  // Screen size in pixels: the window's, or the headless one (1280x720 unless set). Landscape when at least as
  // wide as high.
  int screenWidth() const { return screenWidth_; }
  int screenHeight() const { return screenHeight_; }
  void SetScreenSize(int w, int h) {
    if (w == screenWidth_ && h == screenHeight_) return;
    screenWidth_ = w;
    screenHeight_ = h;
    screenSizeChanged.Invoke(w, h);
  }
  // Raised by SetScreenSize when the size really changes (a window resized, fullscreen toggled, a test or the
  // command line choosing a size), with the new width and height. Whatever was fitted to the old size (a camera's
  // viewport, something pinned to the edge of the picture) listens here.
  Event<int, int> screenSizeChanged;
  bool IsLandscape() const { return screenWidth_ >= screenHeight_; }
  bool windowHidden = false;
  // Fullscreen: a window's state, switched by F11 and by game code (a settings toggle) alike. The windowed loop
  // installs the switch for as long as it runs; without one (headless runs, tests) the game is never fullscreen
  // and asking changes nothing. SetFullscreen returns the state the platform reports after the switch.
  bool IsFullscreen() const { return fullscreen_; }
  bool SetFullscreen(bool on) {
    if (fullscreenSwitch_) fullscreen_ = fullscreenSwitch_(on);
    return fullscreen_;
  }
  // `toggle` is given the wanted state and returns the state reached; `current` is the state now. None removes it.
  void SetFullscreenSwitch(std::function<bool(bool)> toggle, bool current) {
    fullscreenSwitch_ = std::move(toggle);
    fullscreen_ = fullscreenSwitch_ ? current : false;
  }

  // ---- objects ----
  // A new empty object in the active scene, active, at the origin.
  GameObject* CreateObject(std::string name, Transform* parent = nullptr);
  // A new instance of a compiled template; its internal references point at the new copies. None (and the errors
  // logged) when the template did not compile.
  GameObject* Instantiate(const TemplateRef& t, Vector3 position, Quaternion rotation, Transform* parent = nullptr);
  GameObject* Instantiate(const TemplateRef& t, Transform* parent = nullptr);
  GameObject* Instantiate(const std::shared_ptr<const TemplateDef>& def, const Vector3* position,
                          const Quaternion* rotation, Transform* parent);
  // Requests destruction; carried out at the end of the current fixed step or frame (or after `delay` seconds of
  // game time). Destroying an object destroys its children and components.
  void Destroy(Object* target, float delay = 0);
  void DontDestroyOnLoad(GameObject* go);

  // ---- scenes ----
  // The scene is loaded at the end of the current frame; the latest request wins.
  void LoadScene(const std::string& name);
  // Loads at once, outside any step (start-up, tests). False (with the errors logged) when it does not compile.
  bool LoadSceneNow(const std::string& name);
  // Loads a compiled definition as the active scene at once (tests build scenes from JSON text).
  bool LoadSceneNow(const std::shared_ptr<const TemplateDef>& def);
  const std::string& ActiveSceneName() const;
  Scene* activeScene() { return active_.get(); }
  Scene* persistentScene() { return persistent_.get(); }
  bool SceneLoadPending() const { return !pendingScene_.empty(); }
  // Raised after every scene load, after the new objects' Awake and OnEnable, before their Start.
  Event<const std::string&> sceneLoaded;

  // ---- lookups ----
  // The class of each component is looked at before the component itself: a scan passes over the thousands that
  // are not a T reading only componentTypes_.
  template <class T>
  std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
    std::vector<T*> out;
    ScanOfType<T>(includeInactive, [&out](T* t) {
      out.push_back(t);
      return true;
    });
    return out;
  }
  template <class T>
  T* FindObjectOfType(bool includeInactive = false) const {
    T* found = nullptr;
    ScanOfType<T>(includeInactive, [&found](T* t) {
      found = t;
      return false;
    });
    return found;
  }
  GameObject* FindWithTag(std::string_view tag) const;
  std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag) const;
  // The first active object with the name, anywhere.
  GameObject* Find(std::string_view name) const;
  size_t ObjectCount() const { return objects_.size() - destroyedObjects_; }

  // ---- the loop ----
  // One frame: `realDelta` seconds of real time have passed (headless runs pass exactly the fixed step).
  void Frame(double realDelta);
  void Frame() { Frame(time_.FixedDeltaTime()); }
  // One fixed step on its own, outside any frame (benchmarks and tools that drive the simulation directly).
  void StepFixed() { FixedStep(); }

  // ---- systems ----
  // A system may be added at any time, also by game code while systems run (a component made during input
  // delivery or a physics step); it takes part from the next system call on.
  template <class S, class... Args>
  S& AddSystem(Args&&... args) {
    auto s = std::make_unique<S>(std::forward<Args>(args)...);
    S& ref = *s;
    systems_.push_back(std::move(s));
    return ref;
  }
  template <class S>
  S* GetSystem() const {
    // Systems are only ever added, so the first one of a kind stays the first: it is looked up once.
    const size_t slot = SingletonSlot<SystemSlotTag<S>>();
    if (slot < systemCache_.size() && systemCache_[slot]) return static_cast<S*>(systemCache_[slot]);
    for (auto& s : systems_)
      if (auto* t = dynamic_cast<S*>(s.get())) {
        if (systemCache_.size() <= slot) systemCache_.resize(slot + 1, nullptr);
        systemCache_[slot] = t;
        return t;
      }
    return nullptr;
  }

  // ---- per-run state for game-level singletons ----
  // One slot per type, cleared with the engine, so every test starts without a game instance.
  template <class T>
  T* GetSingleton() const {
    const size_t slot = SingletonSlot<T>();
    return slot < singletons_.size() ? static_cast<T*>(singletons_[slot]) : nullptr;
  }
  template <class T>
  void SetSingleton(T* value) {
    const size_t slot = SingletonSlot<T>();
    if (singletons_.size() <= slot) singletons_.resize(slot + 1, nullptr);
    singletons_[slot] = value;
  }

  // ---- the run report and the end of a run ----
  nlohmann::json& report() { return *report_; }
  nlohmann::json BuildReport();
  // Asks a headless run to end after the current frame (game code asks when a level has handed over to its result).
  // A run whose length was given on the command line or by its replay plays that length regardless.
  void RequestStop(std::string reason = {});
  bool stopRequested() const { return stopRequested_; }
  const std::string& stopReason() const { return stopReason_; }
  int errorCount() const { return errorCount_; }

  // Delayed operation calls by name (Component::Invoke).
  void ScheduleInvoke(Component* target, std::string_view operation, float delay);
  void CancelInvoke(Component* target, std::string_view operation, bool all);
  bool IsInvoking(const Component* target, std::string_view operation) const;

  // Used by GameObject and Component when flags change.
  void OnActiveChanged(GameObject* go);
  void OnEnabledChanged(Component* c);
  void OnComponentAttached(Component* c);

 private:
  // Calls each(t) for every live component that is a T (in the active hierarchy unless includeInactive), in
  // creation order, until it returns false.
  template <class T, class Each>
  void ScanOfType(bool includeInactive, Each&& each) const {
    ComponentCaster<T> as;
    for (size_t i = 0; i < components_.size(); ++i)
      if (Component* c = components_[i])
        if (auto* t = as(c, componentTypes_[i]))
          if (!c->IsDestroyed() && (includeInactive || c->gameObject()->activeInHierarchy()) && !each(t)) return;
  }

  friend class GameObject;
  void FixedStep();
  void RunPendingStarts();
  void ProcessDestroyQueue();
  void ProcessDelayed();
  void DoSceneLoad(const std::string& name);
  bool ActivateScene(const std::shared_ptr<const TemplateDef>& def, const std::string& name);
  void DestroyNow(Object* target);
  void DestroyObjectNow(GameObject* go);
  void DestroyComponentNow(Component* c);
  void ReleaseSlot(Component* c);
  void CompactDestroyed();
  void MarkDestroyRequested(GameObject* go);
  void Awaken(GameObject* go);
  void UpdateActiveAndEnabled(Component* c);
  GameObject* NewObject(std::string name, Scene* scene);
  void Place(GameObject* go, Transform* parent, Scene* scene);
  // One template or scene as built by Instantiate: its objects, and for each object that instances another
  // template, the index of that template's own entry.
  struct BuiltTemplate {
    const TemplateDef* def = nullptr;
    InstanceContext ic;
    std::vector<int> inner;
  };
  GameObject* Build(const TemplateDef& def, const Vector3* position, const Quaternion* rotation, Transform* parent,
                    std::vector<GameObject*>& created, std::vector<BuiltTemplate>& built);
  void ApplyObjectKeys(GameObject* go, const ObjectKeys& keys, bool plain);

  EngineConfig config_;
  Time time_;
  Random random_;
  std::unique_ptr<Registry> registry_;
  ProjectSettings project_;
  std::unique_ptr<AssetDb> assets_;
  std::unique_ptr<Settings> settings_;
  InputQueue input_;
  int screenWidth_ = 1280, screenHeight_ = 720;
  std::function<bool(bool)> fullscreenSwitch_;
  bool fullscreen_ = false;

  std::unique_ptr<Scene> active_, persistent_;
  std::string pendingScene_;
  std::vector<std::shared_ptr<GameObject>> objects_;  // every live object (destroyed ones until the next compaction)
  size_t destroyedObjects_ = 0;                       // of objects_, destroyed and not yet compacted away
  std::vector<Component*> components_;                // creation order; null slots are compacted later
  // The creation number of each slot's component, null slots included: strictly increasing, so a component's slot
  // is found by binary search and destroying one object costs the same in a scene of any size.
  std::vector<long long> componentSeqs_;
  std::vector<const std::type_info*> componentTypes_;  // typeid of each slot's component, null slots included
  size_t nullComponents_ = 0;
  // The components whose class overrides FixedUpdate, Update and LateUpdate, each in creation order as in
  // components_: most components (transforms, renderers, layout) do nothing there, and a scene has a thousand.
  struct StepList {
    std::vector<Component*> items;
    std::vector<long long> seqs;
    size_t nulls = 0;
    void Add(Component* c, long long seq);
    void Release(const Component* c, long long seq);
    void Compact();
  };
  StepList stepLists_[3];
  int iterating_ = 0;
  std::vector<std::pair<Component*, std::weak_ptr<Object>>> pendingStarts_;
  bool sceneStartBatch_ = false;
  std::vector<std::weak_ptr<Object>> destroyQueue_;
  struct DelayedDestroy {
    std::weak_ptr<Object> target;
    double due;
  };
  std::vector<DelayedDestroy> delayedDestroys_;
  struct DelayedCall {
    Ref<Component> target;
    std::string operation;
    double due;
    long long seq;
  };
  std::vector<DelayedCall> delayedCalls_;
  long long seq_ = 0;

  std::vector<std::unique_ptr<EngineSystem>> systems_;
  template <class S>
  struct SystemSlotTag {};
  mutable std::vector<void*> systemCache_;  // by slot: the system GetSystem<S> found, as an S*
  static size_t NewSingletonSlot();
  // Game code asks every step (is the game paused?): a numbered slot per type, not a hashed type name.
  template <class T>
  static size_t SingletonSlot() {
    static const size_t slot = NewSingletonSlot();
    return slot;
  }
  std::vector<void*> singletons_;
  std::unique_ptr<nlohmann::json> report_;
  bool stopRequested_ = false;
  std::string stopReason_;
  int errorCount_ = 0;
  int logSink_ = 0;
};

}  // namespace qr
