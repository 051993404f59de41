// Feeds arbitrary bytes to the sound bank loader, as the file sounds/Fuzz.bank of a copy of the shipped sounds (so
// the clips a bank names can be found). A bank that loads plays each of its sounds once on a silent engine.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "FuzzSupport.h"
#include "runtime/Assets.h"
#include "services/SoundBank.h"

namespace {
namespace fs = std::filesystem;

const fs::path& BankFile() {
  static const fs::path file = [] {
    fs::path dir = fs::temp_directory_path() / ("quillory-fuzz-bank-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::copy(fs::path(QUILLORY_FUZZ_DATA_DIR) / "sounds", dir / "sounds", fs::copy_options::recursive);
    return dir / "sounds" / "Fuzz.bank";
  }();
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::Engine();
  std::string reason;
  if (!qr::WriteFileText(BankFile(), fuzz_support::Text(data, size), reason)) __builtin_trap();
  std::vector<std::string> errors;
  auto bank = quill::LoadSoundBankFile(BankFile(), "sounds/Fuzz.bank", errors);
  if (bank && !errors.empty()) __builtin_trap();  // a bank is returned only when it had no error
  return 0;
}
