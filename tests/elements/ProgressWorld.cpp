/*
 * Loads the progress level and puts recorders in place of its sound players, so tests can count
 * sounds while the level runs. SetUp must come first, since it creates the level and the
 * recorders. The lookup helpers then search by name or index on each call and keep no pointers, so
 * they notice items that go away during play.
 */
#include "elements/ProgressWorld.h"

#include <algorithm>

#include "elements/PlatformBase.h"
#include "elements/ProgressHandBehavior.h"
#include "flow/ISoundPlayer.h"
#include "runtime/GameObject.h"
#include "runtime/Transform.h"
#include "ui/IngameCanvas.h"
#include "ui/ProgressElementController.h"
#include "ui/ToolButtonController.h"

namespace progress_test {

namespace {
class NoHandle : public quill::SoundPlayerBase::Handle {
 public:
  bool isPlaying() const override { return false; }
  void Stop() override {}
};
}  // namespace

// The callback is dropped without being called, and a null sound is logged as "none". The returned
// handle is not null and reports that nothing is playing.
RecordingPlayer::HandlePtr RecordingPlayer::Play(const qr::Asset<qr::AudioClip>& sound, std::function<void()>, float,
                                                 float, float, qr::Transform*, qr::Vector3) {
  clips.push_back(sound ? sound->path : "none");
  return std::make_shared<NoHandle>();
}

int RecordingPlayer::Count(const std::string& clip) const {
  return static_cast<int>(std::count(clips.begin(), clips.end(), clip));
}

void ProgressWorld::SetUp() {
  IdeaWorld::SetUp();
  // The fixture has to be loaded before Find can return its Level object.
  LoadFixture("elements/fixtures/ProgressLevel.json");
  levelSounds = engine->Find("Level")->AddComponent<idea_test::RecordingSounds>();
  ld()->sounds = levelSounds;
  hudSounds = engine->CreateObject("HudSounds")->AddComponent<RecordingPlayer>();
  hud()->soundPlayerBase = hudSounds;
}

// Null once the item has gone, which tests use to see that it left with its benefit.
quill::ProgressHandBehavior* ProgressWorld::Item(const std::string& name) const {
  qr::GameObject* go = engine->Find(name);
  return go ? go->GetComponent<quill::ProgressHandBehavior>() : nullptr;
}

quill::PlatformBase* ProgressWorld::Platform(const std::string& name) const {
  return engine->Find(name)->GetComponent<quill::PlatformBase>();
}

quill::IngameCanvas* ProgressWorld::hud() const { return engine->FindObjectOfType<quill::IngameCanvas>(); }

quill::ProgressElementController* ProgressWorld::Element(int i) const {
  return hud()->progressElementRefs[static_cast<size_t>(i)].Get();
}

quill::ToolButtonController* ProgressWorld::ToolButton(int i) const {
  return hud()->toolBtnRefs[static_cast<size_t>(i)].Get();
}

quill::IdeaBehavior* ProgressWorld::TouchWithIdea(const std::string& item, float direction) {
  return PlaceIdea(Item(item)->transform()->position(), -1, direction);
}

idea_test::RecordingSounds* ProgressWorld::RecordPlatform(const std::string& name) {
  qr::GameObject* go = engine->Find(name);
  // The old players are listed before the recorder is added, so it is not destroyed with them.
  for (auto* c : go->GetComponents<quill::ISoundPlayer>()) engine->Destroy(dynamic_cast<qr::Component*>(c));
  return go->AddComponent<idea_test::RecordingSounds>();
}

bool ProgressWorld::Revealed(const std::string& name) const { return Platform(name)->IsActivated(); }

// tool must be a valid index into the level's placeables.
int ProgressWorld::Stock(int tool) const { return ld()->placeables[static_cast<size_t>(tool)].currentAmmount; }

}  // namespace progress_test
