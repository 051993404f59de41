/*
 * Gives physics tests a fresh engine each and turns trigger callbacks into plain strings that can
 * be compared. A test loads a scene from JSON objects, advances it by fixed steps, looks objects
 * up by name and reads results through Names or Take. TriggerLog components write to the fixture's
 * shared log through a raw pointer, so that vector must outlive their callbacks. Take empties the
 * log, so a call returns just what was added since the one before.
 */
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/Engine.h"
#include "runtime/GameObject.h"
#include "runtime/physics/Collider2D.h"
#include "runtime/physics/Physics2D.h"
#include "runtime/physics/PhysicsWorld.h"
#include "runtime/physics/Rigidbody2D.h"
#include "support/TestSupport.h"

namespace physics_test {

// Records every trigger call it gets as "<own object>:<Call>:<other object>".
class TriggerLog : public qr::Component {
 public:
  explicit TriggerLog(std::vector<std::string>* out) : out_(out) {}
  void OnTriggerEnter2D(qr::Collider2D& o) override { Add("Enter", o); }
  void OnTriggerStay2D(qr::Collider2D& o) override { Add("Stay", o); }
  void OnTriggerExit2D(qr::Collider2D& o) override { Add("Exit", o); }

 private:
  void Add(const char* what, qr::Collider2D& o) { out_->push_back(gameObject()->name() + ":" + what + ":" + o.gameObject()->name()); }
  std::vector<std::string>* out_;
};

class PhysicsTest : public ::testing::Test {
 public:
  void SetUp() override {
    log.clear();
    engine.reset();  // the old engine first, so Engine::Current() ends up at the new one
    engine = testing_support::MakeEngine();
  }
  void Load(const std::string& objectsJson) {
    // objectsJson is a comma-separated run of objects without brackets; the array and the format
    // field are wrapped around it here. A failed ASSERT leaves only Load, so the calling test runs
    // on with the failure recorded.
    auto def = testing_support::CompileScene(*engine, R"({"format":1,"objects":[)" + objectsJson + "]}");
    ASSERT_TRUE(def);
    ASSERT_TRUE(engine->LoadSceneNow(def));
  }
  void Steps(int n) {
    for (int i = 0; i < n; ++i) engine->StepFixed();
  }
  qr::GameObject* Obj(const std::string& name) {
    qr::GameObject* go = engine->Find(name);
    EXPECT_TRUE(go) << name;
    return go;
  }
  template <class T>
  T* Get(const std::string& name) {
    qr::GameObject* go = Obj(name);
    return go ? go->GetComponent<T>() : nullptr;
  }
  static std::vector<std::string> Names(const std::vector<qr::Collider2D*>& cs) {
    std::vector<std::string> out;
    for (auto* c : cs) out.push_back(c->gameObject()->name());
    return out;
  }
  std::vector<std::string> Take() {
    auto l = log;
    log.clear();
    return l;
  }
  void AddLog(const std::string& name) { Obj(name)->AddComponent<TriggerLog>(&log); }

  std::unique_ptr<qr::Engine> engine;
  std::vector<std::string> log;
};

using Strings = std::vector<std::string>;

}  // namespace physics_test
