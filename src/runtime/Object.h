#pragma once

#include <memory>

namespace qr {

class Engine;

// Base of everything that lives in a scene (objects and their components). The engine owns each through a
// shared pointer; handles (Ref, Keep) see through that ownership without ever dangling.
class Object : public std::enable_shared_from_this<Object> {
 public:
  Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object() = default;

  // True once the engine has carried out the destruction (end of the step or frame in which it was requested).
  bool IsDestroyed() const { return destroyed_; }
  // True from the moment destruction was requested.
  bool IsDestroyRequested() const { return destroyRequested_; }

 protected:
  friend class Engine;
  bool destroyed_ = false;
  bool destroyRequested_ = false;
};

}  // namespace qr
