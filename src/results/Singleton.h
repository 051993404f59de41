#pragma once

#include "runtime/Component.h"
#include "runtime/Engine.h"
#include "runtime/GameObject.h"

namespace quill {

// Base of components of which a run has one: the first one created becomes the instance and its object survives
// scene loads; a later copy (the menu scene loaded again) removes its object at creation, so the first copy's
// authored settings win. The instance is per engine, so every test starts without one.
template <class T>
class Singleton : public qr::Component {
 public:
  static T* instance(const qr::Engine& engine) { return engine.GetSingleton<T>(); }

  void Awake() override {
    qr::Engine& e = engine();
    T* current = e.GetSingleton<T>();
    if (!current) {
      e.SetSingleton<T>(static_cast<T*>(this));
      e.DontDestroyOnLoad(gameObject());
    } else if (current != this) {
      e.Destroy(gameObject());
      return;  // a copy on its way out sets nothing up
    }
    OnAwake();
  }
  void OnDestroy() override {
    qr::Engine& e = engine();
    if (e.GetSingleton<T>() == this) e.SetSingleton<T>(nullptr);
  }

 protected:
  virtual void OnAwake() {}
};

}  // namespace quill
