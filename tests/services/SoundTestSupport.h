#pragma once

// Small banks and clips made in code, so each test states exactly the entries it plays.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/Assets.h"
#include "runtime/audio/AudioClip.h"
#include "support/TestSupport.h"
#include "services/SoundBank.h"

namespace sound_test {

// A sine clip of `seconds`, distinct per frequency.
inline qr::Asset<qr::AudioClip> Clip(float seconds, float hz = 440) {
  std::vector<std::string> errors;
  auto c = qr::SynthesizeAudioClipText(R"({"format":1,"wave":"sine","frequency":)" + std::to_string(hz) +
                                           R"(,"duration":)" + std::to_string(seconds) + "}",
                                       "test.json", testing_support::TestRegistry(), errors);
  for (auto& e : errors) ADD_FAILURE() << e;
  return qr::Asset<qr::AudioClip>(c);
}

struct EntrySpec {
  std::string id;
  qr::Asset<qr::AudioClip> clip;
  float volume = 1, pitch = 1, variation = 0;
};

inline qr::Asset<quill::SoundBank> Bank(const std::vector<EntrySpec>& entries) {
  auto b = std::make_shared<quill::SoundBank>();
  for (auto& e : entries) b->Entries.push_back({e.id, e.clip, e.volume, e.pitch, e.variation});
  return qr::Asset<quill::SoundBank>(b);
}

}  // namespace sound_test
