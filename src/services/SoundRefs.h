#pragma once

#include <vector>

#include "runtime/Assets.h"
#include "runtime/Component.h"
#include "runtime/audio/AudioClip.h"

namespace quill {

// Keeps clips referenced by a scene so that they are loaded with it (and checked by --validate). No behaviour.
// Authored: "audios" (a list of {"asset": "sounds/x.json"}).
class SoundRefs : public qr::Component {
 public:
  std::vector<qr::Asset<qr::AudioClip>> audios;
};

}  // namespace quill
