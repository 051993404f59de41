#pragma once

#include <memory>
#include <type_traits>

#include "runtime/Object.h"

namespace qr {

// A non-owning handle to an object or component (or an interface one implements). It reads as none once the
// engine has destroyed its target, whether or not the memory is still around: game code never sees a dangling
// pointer and never reads a destroyed object by accident.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}  // NOLINT: lets fields be reset with = nullptr
  Ref(T* target) { Reset(target); }  // NOLINT: taking a handle from a live pointer is the common case

  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& other) : Ref(other.Get()) {}  // NOLINT

  T* Get() const {
    if (!raw_ || owner_.expired() || ownerRaw_->IsDestroyed()) return nullptr;
    return raw_;
  }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  bool operator==(const Ref& o) const { return Get() == o.Get(); }
  bool operator==(const T* p) const { return Get() == p; }

  void Reset(T* target = nullptr) {
    raw_ = target;
    ownerRaw_ = nullptr;
    owner_.reset();
    if (!target) return;
    const Object* o = dynamic_cast<const Object*>(target);
    if (!o) {
      raw_ = nullptr;
      return;
    }
    ownerRaw_ = o;
    owner_ = o->weak_from_this();
  }

 private:
  T* raw_ = nullptr;
  const Object* ownerRaw_ = nullptr;
  std::weak_ptr<const Object> owner_;
};

// An owning handle: keeps the target's data readable after the engine has destroyed it. Meant for the few places
// that read a finished scene's state after the scene is gone (the result screen reads the level that just ended).
// Lifecycle calls never reach a destroyed target again; IsDestroyed() tells.
template <class T>
class Keep {
 public:
  Keep() = default;
  Keep(std::nullptr_t) {}  // NOLINT
  explicit Keep(T* target) { Reset(target); }

  T* Get() const { return raw_; }
  T* operator->() const { return raw_; }
  T& operator*() const { return *raw_; }
  explicit operator bool() const { return raw_ != nullptr; }
  bool IsDestroyed() const { return !owner_ || owner_->IsDestroyed(); }

  void Reset(T* target = nullptr) {
    raw_ = target;
    owner_.reset();
    if (!target) return;
    const Object* o = dynamic_cast<const Object*>(target);
    if (!o) {
      raw_ = nullptr;
      return;
    }
    owner_ = const_cast<Object*>(o)->shared_from_this();
  }

 private:
  T* raw_ = nullptr;
  std::shared_ptr<Object> owner_;
};

// True when p is set and its target has not been destroyed; the runtime's "is none" test for raw pointers.
inline bool Alive(const Object* p) { return p && !p->IsDestroyed(); }

}  // namespace qr
