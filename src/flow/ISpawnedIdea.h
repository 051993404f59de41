#pragma once

namespace quill {

// Told its slot when the spawner releases it. The idea component implements this (optional): slot k of
// LevelData::Ideas holds the k-th idea released, and k indexes GInstance::IdeasFinished.
class ISpawnedIdea {
 public:
  virtual ~ISpawnedIdea() = default;
  virtual void OnSpawned(int slotIndex) = 0;
};

}  // namespace quill
