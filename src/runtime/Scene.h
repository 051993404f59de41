#pragma once

#include <string>
#include <vector>

namespace qr {

class GameObject;

// A loaded scene: its name and its root objects in file order. The engine keeps one active scene and one for the
// objects that survive scene loads.
class Scene {
 public:
  Scene(std::string name, bool persistent) : name_(std::move(name)), persistent_(persistent) {}
  const std::string& name() const { return name_; }
  bool persistent() const { return persistent_; }
  const std::vector<GameObject*>& roots() const { return roots_; }

 private:
  friend class Engine;
  friend class GameObject;
  friend class Transform;
  std::string name_;
  bool persistent_;
  std::vector<GameObject*> roots_;
};

}  // namespace qr
