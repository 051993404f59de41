#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/Math.h"

namespace qr {

// A set of physics layers (bit i = layer i).
struct LayerMask {
  uint32_t value = 0;
  bool Contains(int layer) const { return layer >= 0 && layer < 32 && (value >> layer) & 1u; }
  static LayerMask Everything() { return {0xffffffffu}; }
  bool operator==(const LayerMask&) const = default;
};

// data/project.json: the settings the whole game shares.
class Registry;

class ProjectSettings {
 public:
  std::string firstScene;
  float fixedTimestep = 0.02f;
  Vector2 gravity{0, -9.81f};
  int velocityIterations = 8;
  int positionIterations = 3;
  std::array<std::string, 32> layers;  // empty name = unused layer
  // collides[a] bit b: layers a and b collide. Symmetric; everything collides unless the file says otherwise.
  std::array<uint32_t, 32> collides;
  std::vector<std::string> sortingLayers{"Default"};
  std::vector<std::string> tags{"Untagged"};
  int screenWidth = 1280, screenHeight = 720;
  uint64_t randomSeed = 1;

  ProjectSettings();
  // Reads the file through the registry's "ProjectSettings" record; errors name the file, the JSON path and the
  // reason. Missing keys keep their defaults. Nothing is changed when the file has a problem.
  bool LoadFile(const std::string& path, const Registry& registry, std::vector<std::string>& errors);
  bool LoadText(const std::string& text, const std::string& fileName, const Registry& registry,
                std::vector<std::string>& errors);
  // Registers the file's record (the engine does, before anything is read).
  static void RegisterRecords(Registry& registry);

  int LayerIndex(const std::string& name) const;  // -1 when unknown
  int SortingLayerIndex(const std::string& name) const;
  bool LayersCollide(int a, int b) const { return (collides[a & 31] >> (b & 31)) & 1u; }
  void SetLayersCollide(int a, int b, bool value);
};

}  // namespace qr
