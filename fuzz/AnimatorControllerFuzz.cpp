// Feeds arbitrary bytes to the animation file reader. A controller that reads is then played on an object with a
// sprite for a few frames with its parameters poked, so its clips, events and transitions run.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "runtime/animation/Animator.h"
#include "runtime/animation/AnimatorController.h"
#include "runtime/render/SpriteRenderer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qr::Engine& engine = fuzz_support::Engine();
  std::vector<std::string> errors;
  auto controller = qr::ParseAnimatorControllerText(fuzz_support::Text(data, size), "animations/fuzz.json",
                                                    engine.registry(), errors, engine.assets().dataDir());
  if (!controller) return 0;
  if (!errors.empty()) __builtin_trap();  // a controller is returned only when it had no error
  qr::GameObject* go = engine.CreateObject("Fuzz");
  go->AddComponent<qr::SpriteRenderer>();
  auto* animator = go->AddComponent<qr::Animator>();
  animator->SetController(qr::Asset<qr::AnimatorController>(controller));
  for (int i = 0; i < 4; ++i) {
    for (const qr::AnimatorParameter& p : controller->parameters) {
      if (p.type == qr::AnimatorParameterType::Trigger) animator->SetTrigger(p.name);
      else if (p.type == qr::AnimatorParameterType::Bool) animator->SetBool(p.name, (i & 1) != 0);
      else animator->SetFloat(p.name, static_cast<float>(i) - 1.5f);
    }
    engine.Frame();
  }
  engine.Destroy(go);
  engine.Frame();
  return 0;
}
