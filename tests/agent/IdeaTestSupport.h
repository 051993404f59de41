#pragma once

// A small world for the idea and the elements that end it: an engine over the shipped data (so the shipped Idea
// template is what walks), a scene from a JSON fixture, ideas placed where a test wants them and entered in the
// level's slots the way the spawner does.

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "agent/IdeaBehavior.h"
#include "flow/GInstance.h"
#include "flow/IIngameHud.h"
#include "flow/ISoundPlayer.h"
#include "flow/LevelData.h"
#include "runtime/Engine.h"

namespace idea_test {

// Records the identifiers played instead of playing them.
class RecordingSounds : public qr::Component, public quill::ISoundPlayer {
 public:
  std::vector<std::string> played;
  void PlaySound(const std::string& id) override { played.push_back(id); }
  void PlaySound(const std::string& id, qr::AudioSource*) override { played.push_back(id); }
  int Count(const std::string& id) const { return static_cast<int>(std::count(played.begin(), played.end(), id)); }
};

// Counts the idea counter's flashes and keeps its text.
class CountingHud : public qr::Component, public quill::IIngameHud {
 public:
  std::string counterText;
  int spawnedFlashes = 0, perishFlashes = 0;
  void SetIdeaCounterText(const std::string& text) override { counterText = text; }
  void SetScoreText(int) override {}
  void UpdateToolAmmount(int, int) override {}
  void UpdateProgress(int, std::function<void()> callback) override {
    if (callback) callback();
  }
  void UpdateButtonStates() override {}
  void TriggerToolRemoveFadeScreen() override {}
  void SetToolsActive(bool) override {}
  void OnIdeaSpawned() override { ++spawnedFlashes; }
  void OnIdeaPerish() override { ++perishFlashes; }
};

class IdeaWorld : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Loads tests/<folder>/fixtures/<file> as the active scene.
  void LoadFixture(const std::filesystem::path& file);
  // An idea from the shipped template at `position` (its body's centre). slot >= 0 enters it in the level's Ideas
  // like a release by the spawner; -1 leaves it out of the level's books. Its sounds are recorded.
  quill::IdeaBehavior* PlaceIdea(qr::Vector3 position, int slot = -1, float direction = 1);
  RecordingSounds* SoundsOf(quill::IdeaBehavior* idea) const;
  // A HUD stand-in given to the level controller.
  CountingHud* AddHud();
  // Starts the level (it loads paused) and runs one frame so that new ideas have started.
  void Play();
  // n frames of one fixed step each.
  void Frames(int n);
  // Frames until `done` holds or `limit` frames have passed; true when it held.
  template <class F>
  bool RunUntil(F done, int limit) {
    for (int i = 0; i < limit; ++i) {
      if (done()) return true;
      engine->Frame();
    }
    return done();
  }

  quill::LevelData* ld() const { return quill::GInstance::LD(*engine); }
  quill::GInstance* gi() const { return quill::GInstance::Get(*engine); }

  std::unique_ptr<qr::Engine> engine;
};

}  // namespace idea_test
