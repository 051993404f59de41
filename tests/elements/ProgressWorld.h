#pragma once

// The progress items' world: tests/elements/fixtures/ProgressLevel.json on the shipped level template, so the shipped
// HUD with its progress bar, the shipped ProgressItem and Platform templates and the shipped Idea are what run. The
// level controller's sounds and the HUD's sounds are recorded; ideas are placed by the tests (the avatar is off).

#include <string>
#include <vector>

#include "agent/IdeaTestSupport.h"
#include "services/SoundPlayerBase.h"

namespace quill {
class IngameCanvas;
class PlatformBase;
class ProgressElementController;
class ProgressHandBehavior;
class ToolButtonController;
}  // namespace quill

namespace progress_test {

// Keeps the clip of every play instead of playing it ("sounds/ui/progress_fill.json").
class RecordingPlayer : public quill::SoundPlayerBase {
 public:
  std::vector<std::string> clips;
  HandlePtr Play(const qr::Asset<qr::AudioClip>& sound, std::function<void()>, float, float, float, qr::Transform*,
                 qr::Vector3) override;
  int Count(const std::string& clip) const;
};

class ProgressWorld : public idea_test::IdeaWorld {
 protected:
  void SetUp() override;

  quill::ProgressHandBehavior* Item(const std::string& name) const;
  quill::PlatformBase* Platform(const std::string& name) const;
  quill::IngameCanvas* hud() const;
  quill::ProgressElementController* Element(int i) const;
  quill::ToolButtonController* ToolButton(int i) const;
  // An idea standing on the item (slot -1: outside the level's books), its sounds recorded.
  quill::IdeaBehavior* TouchWithIdea(const std::string& item, float direction = 1);
  // The platform's reveal sounds, recorded from now on (its template's player goes).
  idea_test::RecordingSounds* RecordPlatform(const std::string& name);
  bool Revealed(const std::string& name) const;
  int Stock(int tool) const;

  idea_test::RecordingSounds* levelSounds = nullptr;
  RecordingPlayer* hudSounds = nullptr;
};

}  // namespace progress_test
