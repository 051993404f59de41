// Feeds arbitrary bytes to the sound readers: a synthesis description (rendered), or a WAV file when the bytes start
// as one.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "runtime/audio/AudioClip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qr::Engine& engine = fuzz_support::Engine();
  std::string_view text = fuzz_support::Text(data, size);
  std::vector<std::string> errors;
  auto clip = text.substr(0, 4) == "RIFF" ? qr::DecodeWav(text, "sounds/fuzz.wav", errors)
                                          : qr::SynthesizeAudioClipText(text, "sounds/fuzz.json", engine.registry(), errors, true);
  if (clip && !errors.empty()) __builtin_trap();  // a clip is returned only when it had no error
  return 0;
}
