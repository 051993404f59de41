/*
 * Connects animation to the engine in two steps. Registration tells the registry how controller
 * files are parsed and which fields and operations of the two animation components data may use;
 * installation adds the system that advances those components every frame.
 */
#include "runtime/RuntimeModules.h"

#include "runtime/Assets.h"
#include "runtime/Bindings.h"
#include "runtime/Engine.h"
#include "runtime/animation/AnimationSystem.h"
#include "runtime/animation/Animator.h"
#include "runtime/animation/AnimatorController.h"
#include "runtime/animation/SkeletonAnimation.h"

namespace qr {
namespace fs = std::filesystem;

void RegisterAnimationModule(Registry& r) {
  RegisterAnimationRecords(r);
  // The loader keeps a reference to the registry, so the registry must outlive every later load. A
  // file that cannot be read or parsed gives null, with the reasons added to errors.
  r.RegisterLoader<AnimatorController>(
      [&r](const fs::path& file, const std::string& rel,
         std::vector<std::string>& errors) -> std::shared_ptr<const AnimatorController> {
        std::string text;
        if (!ReadFileText(file, text)) {
          errors.push_back(rel + ": cannot be read");
          return nullptr;
        }
        return ParseAnimatorControllerText(text, rel, r, errors, AssetDb::DataRootOf(file, rel));
      });
  r.RegisterFolder<AnimatorController>("animations", ".json");

  r.Component<Animator>("Animator")
      .Field("controller", &Animator::controller)
      .Field("speed", &Animator::speed)
      .Range(0, 1000)
      .Operation("SetTrigger", &Animator::SetTrigger)
      .Operation("ResetTrigger", &Animator::ResetTrigger)
      .Operation("Play", &Animator::Play);
  r.Component<SkeletonAnimation>("SkeletonAnimation")
      .Field("skeletonData", &SkeletonAnimation::skeletonData)
      .Property("AnimationName", &SkeletonAnimation::SetAnimationName)
      .Field("timeScale", &SkeletonAnimation::timeScale)
      .Range(0, 1000)
      .Field("loop", &SkeletonAnimation::loop)
      .Operation("SetAnimationName", &SkeletonAnimation::SetAnimationName);
}

void InstallAnimationModule(Engine& engine) {
  // The check makes repeated installation add only one system.
  if (!engine.GetSystem<AnimationSystem>()) engine.AddSystem<AnimationSystem>(engine);
}

}  // namespace qr
