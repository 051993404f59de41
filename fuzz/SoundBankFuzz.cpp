// Feeds arbitrary bytes to the sound bank reader, as a bank of the shipped data (so the clips a bank names are found
// through the engine's asset database, links and all, as in a run).
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "runtime/Assets.h"
#include "services/SoundBank.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qr::Engine& engine = fuzz_support::Engine();
  std::vector<std::string> errors;
  auto bank = quill::ParseSoundBankText(fuzz_support::Text(data, size), "sounds/Fuzz.bank", engine.assets(), errors);
  if (bank && !errors.empty()) __builtin_trap();  // a bank is returned only when it had no error
  return 0;
}
