/*
 * Forwards a component's requests to its object and that object's engine, which queues the delayed
 * calls and decides when a change of the enabled flag takes effect.
 */
#include "runtime/Component.h"

#include <typeinfo>

#include "runtime/Engine.h"
#include "runtime/GameObject.h"
#include "runtime/Registry.h"

namespace qr {

Transform* Component::transform() const { return gameObject_ ? gameObject_->transform() : nullptr; }

// Needs an attached component: unlike transform(), it does not test for a missing object.
Engine& Component::engine() const { return gameObject_->engine(); }

void Component::SetEnabled(bool value) {
  if (enabled_ == value) return;
  enabled_ = value;
  // Before attachment only the flag changes, as there is no engine to tell yet.
  if (gameObject_) engine().OnEnabledChanged(this);
}

std::string Component::TypeName() const {
  if (type_) return type_->name;
  return typeid(*this).name();
}

void Component::Invoke(std::string_view operation, float delaySeconds) {
  engine().ScheduleInvoke(this, operation, delaySeconds);
}
void Component::CancelInvoke(std::string_view operation) { engine().CancelInvoke(this, operation, false); }
void Component::CancelInvoke() { engine().CancelInvoke(this, {}, true); }
bool Component::IsInvoking(std::string_view operation) const { return engine().IsInvoking(this, operation); }

}  // namespace qr
