#pragma once

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/Engine.h"
#include "runtime/Registry.h"
#include "runtime/Sprite.h"
#include "runtime/animation/AnimatorController.h"
#include "support/TestSupport.h"

namespace anim_test {

// Receives animation events: records each call as "name" or "name=arg", with the frame it came in.
class Receiver : public qr::Component {
 public:
  struct Call {
    std::string what;
    long long frame;
  };
  std::vector<Call> calls;
  std::function<void(Receiver&)> onHit;

  void Record(std::string what) { calls.push_back({std::move(what), engine().time().FrameCount()}); }
  void Hit() {
    Record("Hit");
    if (onHit) onHit(*this);
  }
  void Count(int n) { Record("Count=" + std::to_string(n)); }
  void Say(std::string s) { Record("Say=" + s); }
  int Hits() const {
    int n = 0;
    for (auto& c : calls) n += c.what == "Hit";
    return n;
  }
};

// Another type with the same operation, to show that "component" picks one.
class OtherReceiver : public qr::Component {
 public:
  int hits = 0;
  void Hit() { ++hits; }
};

// What a sprite renderer or UI image is to an animation.
class FakeVisual : public qr::Component, public qr::IAnimatedVisual {
 public:
  qr::Color color = qr::Color::White();
  std::vector<std::string> sprites;
  qr::Color GetAnimatedColor() const override { return color; }
  void SetAnimatedColor(qr::Color c) override { color = c; }
  void SetAnimatedSprite(const qr::Asset<qr::Sprite>& s) override { sprites.push_back(s ? s->path : "<none>"); }
};

inline void AnimTestTypes(qr::Registry& r) {
  r.Component<Receiver>("AnimTestReceiver")
      .Operation("Hit", &Receiver::Hit)
      .Operation("Count", &Receiver::Count)
      .Operation("Say", &Receiver::Say);
  r.Component<OtherReceiver>("AnimTestOtherReceiver").Operation("Hit", &OtherReceiver::Hit);
}
inline void RegisterTypes() { testing_support::UseTestTypes(&AnimTestTypes); }

// Parses a controller; on errors, fails the test with them.
inline qr::Asset<qr::AnimatorController> Controller(const std::string& text,
                                                    const std::filesystem::path& dataDir = {}) {
  std::vector<std::string> errors;
  RegisterTypes();
  auto c = qr::ParseAnimatorControllerText(text, "animations/test.json", testing_support::TestRegistry(), errors, dataDir);
  for (auto& e : errors) ADD_FAILURE() << e;
  return qr::Asset<qr::AnimatorController>(c);
}

inline void WriteFile(const std::filesystem::path& p, const std::string& text) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

inline void RunFrames(qr::Engine& e, int n) {
  for (int i = 0; i < n; ++i) e.Frame();
}

}  // namespace anim_test
