#pragma once

// What every fuzz target shares: one scratch engine over the shipped data, made on first use and kept for the whole
// run (an engine per input would be most of the time spent), with the log kept off the console.
#include <memory>
#include <string_view>

#include "GameTypes.h"
#include "runtime/Engine.h"
#include "runtime/Log.h"
#include "runtime/RuntimeModules.h"

namespace fuzz_support {

inline qr::Engine& Engine() {
  static std::unique_ptr<qr::Engine> engine = [] {
    qr::Registry::SetDefaultRegistrar(&quill::RegisterAllTypes);
    qr::Log::SetConsole(false);
    auto e = std::make_unique<qr::Engine>(qr::EngineConfig::Scratch(QUILLORY_FUZZ_DATA_DIR));
    qr::InstallRuntimeSystems(*e);
    return e;
  }();
  return *engine;
}

inline std::string_view Text(const uint8_t* data, size_t size) {
  return std::string_view(reinterpret_cast<const char*>(data), size);
}

}  // namespace fuzz_support
