/*
 * Keeps an object's layer, components and active state, and passes on changes to them. Attach
 * links a component to its object and type before the engine hears of it. Active state flows down
 * the tree: SetActive records the object's own flag, then RefreshActive combines it with the
 * parent's result and recurses into placed children.
 */
#include "runtime/GameObject.h"

#include "runtime/Engine.h"
#include "runtime/Registry.h"

namespace qr {

GameObject::GameObject(Engine& engine, std::string name) : engine_(&engine), name_(std::move(name)) {}

void GameObject::SetLayer(int layer) {
  if (layer < 0 || layer > 31) return;
  layer_ = layer;
  ++layerChanges;
  // Physics refilters colliders whose object changed layer when it next syncs.
  transform_->FlagChanged();
}

GameObject* GameObject::parentObject() const {
  Transform* p = transform_->parent();
  return p ? p->gameObject() : nullptr;
}

Component* GameObject::Attach(std::shared_ptr<Component> c) {
  Component* raw = c.get();
  raw->gameObject_ = this;
  if (!raw->type_) raw->type_ = engine_->registry().Find(std::type_index(typeid(*raw)));
  // Handlers of a registered type replace those AddComponent took from the static type; an
  // unregistered type keeps the latter.
  if (raw->type_) {
    raw->pointerHandlers_ = raw->type_->pointerHandlers;
    raw->callHandlers_ = raw->type_->callHandlers;
  }
  components_.push_back(std::move(c));
  ComponentsChanged();
  if (auto* t = dynamic_cast<Transform*>(raw); t && !transform_) transform_ = t;
  engine_->OnComponentAttached(raw);
  return raw;
}

void GameObject::ComponentsChanged() {
  // One counter serves all objects, so no two are ever given the same number.
  static unsigned long long serial = 0;
  componentsSerial_ = ++serial;
}

void GameObject::SetActive(bool value) {
  if (activeSelf_ == value) return;
  activeSelf_ = value;
  // Until placement only the flag is recorded; activeInHierarchy_ stays untouched.
  if (!placed_) return;
  GameObject* parent = parentObject();
  RefreshActive(parent ? parent->activeInHierarchy_ : true);
}

void GameObject::RefreshActive(bool parentActive) {
  bool now = parentActive && activeSelf_ && !destroyed_;
  bool changed = now != activeInHierarchy_;
  activeInHierarchy_ = now;
  if (changed) engine_->OnActiveChanged(this);
  // Children are visited after this object's own calls, as a player would see them switch on top-down.
  for (Transform* child : transform_->children())
    if (child->gameObject()->placed_) child->gameObject()->RefreshActive(now);
}

}  // namespace qr
