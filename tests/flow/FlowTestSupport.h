#pragma once

// Stand-ins for the components game flow talks to through its seams (HUD, sound player, grid, removable tools,
// the idea), and a fixture that builds small games from JSON over tests/flow/fixtures/data.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "flow/GInstance.h"
#include "flow/IIngameHud.h"
#include "flow/IPlacementGrid.h"
#include "flow/IRemovableTool.h"
#include "flow/ISoundPlayer.h"
#include "flow/ISpawnedIdea.h"
#include "flow/LevelData.h"
#include "runtime/Engine.h"

namespace flow_test {

class FakeHud : public qr::Component, public quill::IIngameHud {
 public:
  std::string counterText;
  int score = -1;
  std::vector<int> toolAmounts = std::vector<int>(4, -1);
  int progressValue = -1;
  int buttonUpdates = 0, removeFades = 0, spawnedFlashes = 0, perishFlashes = 0;
  bool toolsActive = true;
  std::vector<bool> toolsActiveCalls;

  void SetIdeaCounterText(const std::string& text) override { counterText = text; }
  void SetScoreText(int s) override { score = s; }
  void UpdateToolAmmount(int index, int amount) override {
    if (index >= static_cast<int>(toolAmounts.size())) toolAmounts.resize(index + 1, -1);
    toolAmounts[index] = amount;
  }
  void UpdateProgress(int value, std::function<void()> callback) override {
    progressValue = value;
    if (callback) callback();
  }
  void UpdateButtonStates() override { ++buttonUpdates; }
  void TriggerToolRemoveFadeScreen() override { ++removeFades; }
  void SetToolsActive(bool value) override {
    toolsActive = value;
    toolsActiveCalls.push_back(value);
  }
  void OnIdeaSpawned() override { ++spawnedFlashes; }
  void OnIdeaPerish() override { ++perishFlashes; }
};

class FakeSounds : public qr::Component, public quill::ISoundPlayer {
 public:
  std::vector<std::string> played;
  void PlaySound(const std::string& id) override { played.push_back(id); }
  void PlaySound(const std::string& id, qr::AudioSource*) override { played.push_back(id); }
  int Count(const std::string& id) const { return static_cast<int>(std::count(played.begin(), played.end(), id)); }
};

class FakeGrid : public qr::Component, public quill::IPlacementGrid {
 public:
  bool visible = true;  // the controller hides it at level start by toggling
  int toggles = 0;
  void ToggleGrid() override {
    visible = !visible;
    ++toggles;
  }
};

class FakeRemovable : public qr::Component, public quill::IRemovableTool {
 public:
  bool highlighted = false;
  void EnableHighlight(bool v) override { highlighted = v; }
};

class SlotProbe : public qr::Component, public quill::ISpawnedIdea {
 public:
  int slot = -1;
  void OnSpawned(int s) override { slot = s; }
};

void RegisterFlowTestTypes();
std::filesystem::path FlowFixtures();

// The game instance's JSON object with three levels L1..L3 and the menu "Menu"; `extra` adds fields.
std::string GameInstanceObject(const std::string& extra = "");
// A level: the game instance, a controller with `ideas` ideas (result scene "Result"), a fake HUD, sound player
// and grid, a spawner at (2, 1). `levelExtra` and `spawnExtra` add fields to LevelData and SpawnBehavior.
std::string LevelScene(int ideas, const std::string& levelExtra = "", const std::string& spawnExtra = "",
                       const std::string& instanceExtra = "");

class FlowTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Compiles and loads the scene text under `name`.
  void Load(const std::string& json, const std::string& name = "L1");
  // Runs n frames (one fixed step each at time scale 1).
  void Frames(int n);

  quill::GInstance* gi() const { return quill::GInstance::Get(*engine); }
  quill::LevelData* ld() const { return quill::GInstance::LD(*engine); }
  template <class T>
  T* Find() const {
    return engine->FindObjectOfType<T>(true);
  }

  std::unique_ptr<qr::Engine> engine;
};

}  // namespace flow_test
