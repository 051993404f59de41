#pragma once

// A small world for the idea and the elements that end it: an engine over the shipped data (so the shipped Idea
// template is what walks), a scene from a JSON fixture, ideas placed where a test wants them and entered in the
// level's slots the way the spawner does.

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "agent/IdeaBehavior.h"
#include "flow/GInstance.h"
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
