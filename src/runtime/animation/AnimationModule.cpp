#include "runtime/RuntimeModules.h"

#include <fstream>
#include <sstream>

#include "runtime/Assets.h"
#include "runtime/Codec.h"
#include "runtime/Engine.h"
#include "runtime/animation/AnimationSystem.h"
#include "runtime/animation/Animator.h"
#include "runtime/animation/AnimatorController.h"
#include "runtime/animation/SkeletonAnimation.h"

namespace qr {
namespace fs = std::filesystem;

namespace {
// The data folder, from an asset's absolute file and its data-relative name.
fs::path DataRootOf(const fs::path& file, const std::string& rel) {
  fs::path root = file;
  const fs::path relPath(rel);  // one object: iterators of two temporaries never compare equal
  for (auto it = relPath.begin(); it != relPath.end(); ++it) root = root.parent_path();
  return root;
}
}  // namespace

void RegisterAnimationModule() {
  AssetDb::RegisterLoader<AnimatorController>(
      [](const fs::path& file, const std::string& rel,
         std::vector<std::string>& errors) -> std::shared_ptr<const AnimatorController> {
        std::ifstream in(file, std::ios::binary);
        if (!in) {
          errors.push_back(rel + ": cannot be read");
          return nullptr;
        }
        std::ostringstream ss;
        ss << in.rdbuf();
        return ParseAnimatorControllerText(ss.str(), rel, errors, DataRootOf(file, rel));
      });
  AssetDb::RegisterFolder<AnimatorController>("animations", ".json");

  auto& r = Registry::Global();
  r.Component<Animator>("Animator")
      .Field("controller", &Animator::controller)
      .Field("speed", &Animator::speed)
      .Operation("SetTrigger", &Animator::SetTrigger)
      .Operation("ResetTrigger", &Animator::ResetTrigger)
      .Operation("Play", &Animator::Play);
  r.Component<SkeletonAnimation>("SkeletonAnimation")
      .Field("skeletonData", &SkeletonAnimation::skeletonData)
      .Property("AnimationName", &SkeletonAnimation::SetAnimationName)
      .Field("timeScale", &SkeletonAnimation::timeScale)
      .Field("loop", &SkeletonAnimation::loop)
      .Operation("SetAnimationName", &SkeletonAnimation::SetAnimationName);
}

void InstallAnimationModule(Engine& engine) {
  if (!engine.GetSystem<AnimationSystem>()) engine.AddSystem<AnimationSystem>(engine);
}

}  // namespace qr
