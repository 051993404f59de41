#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>

#include "runtime/Handle.h"
#include "runtime/Object.h"

namespace qr {

class Collider2D;
class Engine;
class GameObject;
class Transform;
struct PointerEventData;
struct TypeInfo;

// The base of every component. The engine makes these calls, and only these, in this order:
//
//  Awake()      once, when the component exists and its object is first active in the hierarchy. For objects
//               created together (a scene file, a template instance) every component of every one of them exists
//               and has its authored fields set before the first Awake runs. An object whose destruction is
//               requested during its own creation gets no further Awake, OnEnable or Start.
//  OnEnable()   after Awake, and each time the component becomes enabled and active in the hierarchy again.
//  Start()      once, before the component's first FixedUpdate or Update, also for components made in the middle of
//               a step: the pending starts run at the beginning of the next fixed step or frame. The components of
//               a freshly loaded scene start together, ordered by their type's start order (TypeInfo::order, lower
//               first) and then by position in the scene file, so a controller ordered before its users is
//               registered when they start. The engine's sceneLoaded event fires after every object of the new
//               scene has had Awake and OnEnable and before any Start.
//  FixedUpdate() every fixed step (Time::FixedDeltaTime of game time), before the physics step.
//  Update(), LateUpdate()  every frame, after that frame's fixed steps.
//  OnDisable()  when it stops being enabled and active (also just before destruction, if it was enabled).
//  OnDestroy()  once, when the destruction is carried out (only if Awake ran).
//
// One frame: input events for the frame are delivered (pointer calls below); then each fixed step runs pending
// starts, FixedUpdate, the physics step with its trigger calls, and the deferred destructions requested so far;
// then pending starts, Update, delayed calls that are due, LateUpdate, animation and audio; then deferred
// destruction and, last, a requested scene load. A disabled component, or one on an inactive object, receives
// none of the per-step, per-frame, trigger or pointer calls.
//
// Destruction is only ever requested (Engine::Destroy); it is carried out at the end of the current fixed step or
// frame. From then on every Ref to the object or its components reads as none.
class Component : public Object {
 public:
  Component() = default;
  ~Component() override = default;

  GameObject* gameObject() const { return gameObject_; }
  Transform* transform() const;
  Engine& engine() const;

  bool enabled() const { return enabled_; }
  void SetEnabled(bool value);
  // Enabled and on an object that is active in the hierarchy.
  bool isActiveAndEnabled() const { return activeAndEnabled_; }

  const TypeInfo* type() const { return type_; }
  // The registered type name, or the C++ one for unregistered components.
  std::string TypeName() const;

  template <class T>
  T* GetComponent() const;

  // Delayed calls by operation name (the operations the type registers). Delays are in game time.
  void Invoke(std::string_view operation, float delaySeconds);
  void CancelInvoke(std::string_view operation);
  void CancelInvoke();
  bool IsInvoking(std::string_view operation) const;

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void FixedUpdate() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}

  // Physics, delivered after the world step (see the physics notes in docs/physics.md).
  virtual void OnTriggerEnter2D(Collider2D& other) {}
  virtual void OnTriggerStay2D(Collider2D& other) {}
  virtual void OnTriggerExit2D(Collider2D& other) {}

  // Pointer events from the event system, delivered between frames.
  virtual void OnPointerEnter(PointerEventData& e) {}
  virtual void OnPointerExit(PointerEventData& e) {}
  virtual void OnPointerDown(PointerEventData& e) {}
  virtual void OnPointerUp(PointerEventData& e) {}
  virtual void OnPointerClick(PointerEventData& e) {}
  virtual void OnBeginDrag(PointerEventData& e) {}
  virtual void OnDrag(PointerEventData& e) {}
  virtual void OnEndDrag(PointerEventData& e) {}
  virtual void OnDrop(PointerEventData& e) {}

  // Which pointer calls this component's class overrides, one bit each in the order declared above (enter, exit,
  // down, up, click, begin-drag, drag, end-drag, drop); all bits when not known.
  unsigned pointerHandlers() const { return pointerHandlers_; }
  // Which of the per-step, trigger and visibility calls this component's class overrides (the k...Handler bits
  // below); all when not known. The engine's walks and the systems' deliveries skip the components that would do
  // nothing.
  unsigned callHandlers() const { return callHandlers_; }

  // The object's sprites left every camera's view, or came into one again.
  virtual void OnBecameInvisible() {}
  virtual void OnBecameVisible() {}

 private:
  friend class Engine;
  friend class GameObject;
  GameObject* gameObject_ = nullptr;
  const TypeInfo* type_ = nullptr;
  unsigned pointerHandlers_ = ~0u;
  unsigned callHandlers_ = ~0u;
  bool enabled_ = true;
  bool activeAndEnabled_ = false;
  bool awoken_ = false;
  bool enableCalled_ = false;  // OnEnable ran and OnDisable has not yet
  bool started_ = false;
  bool startQueued_ = false;
  long long createSeq_ = 0;
  std::shared_ptr<GameObject> keepOwner_;  // set at destruction, see Keep
};

// &C::f names the class that last declared f: still Component's own when C does not override it.
template <class C>
constexpr unsigned PointerHandlersOf() {
  using Fn = void (Component::*)(PointerEventData&);
  unsigned bits = 0;
  bits |= std::is_same_v<decltype(&C::OnPointerEnter), Fn> ? 0u : 1u << 0;
  bits |= std::is_same_v<decltype(&C::OnPointerExit), Fn> ? 0u : 1u << 1;
  bits |= std::is_same_v<decltype(&C::OnPointerDown), Fn> ? 0u : 1u << 2;
  bits |= std::is_same_v<decltype(&C::OnPointerUp), Fn> ? 0u : 1u << 3;
  bits |= std::is_same_v<decltype(&C::OnPointerClick), Fn> ? 0u : 1u << 4;
  bits |= std::is_same_v<decltype(&C::OnBeginDrag), Fn> ? 0u : 1u << 5;
  bits |= std::is_same_v<decltype(&C::OnDrag), Fn> ? 0u : 1u << 6;
  bits |= std::is_same_v<decltype(&C::OnEndDrag), Fn> ? 0u : 1u << 7;
  bits |= std::is_same_v<decltype(&C::OnDrop), Fn> ? 0u : 1u << 8;
  return bits;
}

// What dynamic_cast<T*> gives for one class of component: whether the class is a T, and where its T part lies,
// which never changes, while a cast that fails walks every base of the class comparing type names.
struct CastMemo {
  const std::type_info* type = nullptr;  // the class; none while the memo is empty
  std::ptrdiff_t offset = 0;
  bool is = false;
  template <class T>
  T* Apply(Component* c) const {
    return is ? reinterpret_cast<T*>(reinterpret_cast<char*>(c) + offset) : nullptr;
  }
  // Casts c, of class `of`, and remembers the answer for its class.
  template <class T>
  T* Learn(Component* c, const std::type_info* of) {
    T* t = dynamic_cast<T*>(c);
    type = of;
    is = t != nullptr;
    offset = t ? reinterpret_cast<char*>(t) - reinterpret_cast<char*>(c) : 0;
    return t;
  }
};

// dynamic_cast<T*>(c), remembered per class of component (most casts GetComponent makes fail). A few slots per T
// and thread, overwritten on a clash.
template <class T>
T* ComponentAs(Component* c) {
  if constexpr (std::is_base_of_v<T, Component>) {
    return c;
  } else {
    if (!c) return nullptr;
    thread_local CastMemo slots[8];
    const std::type_info* type = &typeid(*c);
    CastMemo& slot = slots[(reinterpret_cast<std::uintptr_t>(type) >> 4) & 7];
    return slot.type == type ? slot.Apply<T>(c) : slot.Learn<T>(c, type);
  }
}

// The same for one scan over many components of a few dozen classes, which would keep overwriting each other's
// slots above: every class the scan meets is remembered until it ends. `type` is typeid(*c), kept by the caller, so
// that a remembered "no" does not even read the component.
template <class T>
class ComponentCaster {
 public:
  T* operator()(Component* c, const std::type_info* type) {
    if constexpr (std::is_base_of_v<T, Component>) {
      return c;
    } else {
      const size_t home = static_cast<size_t>((reinterpret_cast<std::uintptr_t>(type) * 0x9E3779B97F4A7C15ull) >> 58);
      for (size_t i = 0; i < kSlots; ++i) {
        CastMemo& slot = slots_[(home + i) % kSlots];
        if (slot.type == type) return slot.Apply<T>(c);
        if (!slot.type) return slot.Learn<T>(c, type);
      }
      return dynamic_cast<T*>(c);  // more classes than slots: the rest are cast each time
    }
  }

 private:
  static constexpr size_t kSlots = 64;
  CastMemo slots_[kSlots];
};

inline constexpr unsigned kFixedUpdateHandler = 1u << 0;
inline constexpr unsigned kUpdateHandler = 1u << 1;
inline constexpr unsigned kLateUpdateHandler = 1u << 2;
inline constexpr unsigned kTriggerEnterHandler = 1u << 3;
inline constexpr unsigned kTriggerStayHandler = 1u << 4;
inline constexpr unsigned kTriggerExitHandler = 1u << 5;
inline constexpr unsigned kBecameVisibleHandler = 1u << 6;
inline constexpr unsigned kBecameInvisibleHandler = 1u << 7;

template <class C>
constexpr unsigned CallHandlersOf() {
  using Fn = void (Component::*)();
  using TriggerFn = void (Component::*)(Collider2D&);
  unsigned bits = 0;
  bits |= std::is_same_v<decltype(&C::FixedUpdate), Fn> ? 0u : kFixedUpdateHandler;
  bits |= std::is_same_v<decltype(&C::Update), Fn> ? 0u : kUpdateHandler;
  bits |= std::is_same_v<decltype(&C::LateUpdate), Fn> ? 0u : kLateUpdateHandler;
  bits |= std::is_same_v<decltype(&C::OnTriggerEnter2D), TriggerFn> ? 0u : kTriggerEnterHandler;
  bits |= std::is_same_v<decltype(&C::OnTriggerStay2D), TriggerFn> ? 0u : kTriggerStayHandler;
  bits |= std::is_same_v<decltype(&C::OnTriggerExit2D), TriggerFn> ? 0u : kTriggerExitHandler;
  bits |= std::is_same_v<decltype(&C::OnBecameVisible), Fn> ? 0u : kBecameVisibleHandler;
  bits |= std::is_same_v<decltype(&C::OnBecameInvisible), Fn> ? 0u : kBecameInvisibleHandler;
  return bits;
}

}  // namespace qr
